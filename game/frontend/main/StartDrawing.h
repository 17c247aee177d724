#pragma once

#include "platform/gl/DrawingSide.h"

#include <ostream>

namespace qv {

// Chooses the drawing side at start. One line on the error stream says when the game runs headless
// and why, or why it cannot run: a display named that does not open (Unreachable), or a display whose
// OpenGL cannot draw the game (Unusable), which the player who started it from a desktop also reads in
// an error box; the screen goes unsaid.
platform::gl::DrawingSide startDrawing(platform::gl::AskedSide asked, std::ostream& errors);

// Whether the game can run on the side chosen.
bool canRun(platform::gl::DrawingSide side);

} // namespace qv
