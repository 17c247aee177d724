#pragma once

#include "platform/gfx/EffectSource.h"

namespace platform::gl {

// Pass P0 of data/shaders/sprite.fx as it was when the backend was compiled (its vertex and fragment
// GLSL; the backend sets the sprites' render states itself): the pass the backend draws sprites with.
const gfx::EffectPassSource& spriteEffectPass();

} // namespace platform::gl
