#pragma once

#include "platform/gl/DrawingSide.h"

#include <ostream>

namespace qv {

// Chooses the drawing side at start. One line on the error stream says when the game runs headless
// and why, or (Unusable) why it cannot draw; the screen goes unsaid.
platform::gl::DrawingSide startDrawing(platform::gl::AskedSide asked, std::ostream& errors);

} // namespace qv
