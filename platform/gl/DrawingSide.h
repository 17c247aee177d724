#pragma once

#include <cstdint>
#include <string>

namespace platform::gl {

enum class DrawingSide {
    Screen,      // an SDL window drawn through OpenGL is installed under the framework
    Headless,    // nothing installed: the framework records and draws nothing
    Unreachable, // a display named in the environment that does not open: the program ends with status 1
    Unusable,    // a display whose OpenGL cannot draw the game: the program ends with status 1
};

// What the command line asked for: the screen where there is one, or headless in any case.
enum class AskedSide : std::uint8_t { ScreenIfAble, Headless };

// The side chosen, and why it is not the screen when a display was looked for and not used
// (empty when headless was asked for).
struct DrawingChoice {
    DrawingSide side = DrawingSide::Headless;
    std::string reason;
};

// Chosen once at start. The screen when a display opens with OpenGL 3.3 core, unless headless is
// asked for; headless too when the environment names no display; the program says which side it runs
// on.
DrawingChoice chooseDrawingSide(AskedSide asked);

// An error box over no window, for a start that ends before the game has one: on the display the
// choice reached even though its OpenGL could not be had. None when no display was reached or under
// SDL's offscreen driver, where no one would see it; returns once the player closed it.
void showStartErrorBox(const std::string& text, const std::string& caption);

// Closes the window and gives up the display, before the program returns from main.
void releaseDrawingSide();

} // namespace platform::gl
