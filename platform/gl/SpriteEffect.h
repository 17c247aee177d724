#pragma once

#include <string_view>

namespace platform::gl {

// The text of data/shaders/sprite.fx as it was when the backend was compiled: the effect the backend
// draws sprites with.
std::string_view spriteEffectText();

} // namespace platform::gl
