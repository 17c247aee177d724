/*
 * Chooses where the program draws, reports the outcome on the given stream and returns it, for
 * canRun() to tell whether the start may go on. A usable screen passes silently; the other
 * outcomes write one line each, and unusable graphics also bring up an error box.
 */
#include "game/frontend/main/StartDrawing.h"

#include <string>

namespace qv {

namespace {

const char* const ERROR_CAPTION = "Initialization error";
const char* const GRAPHICS_FAILURE = "Could not initialize graphics system: ";

} // namespace

platform::gl::DrawingSide startDrawing(platform::gl::AskedSide asked, std::ostream& errors)
{
    using platform::gl::DrawingSide;
    const platform::gl::DrawingChoice choice = platform::gl::chooseDrawingSide(asked);
    switch (choice.side) {
    case DrawingSide::Screen:
        break;
    case DrawingSide::Headless:
        // Headless can be asked for or fallen back to; only the fallback prints the chooser's
        // reason.
        errors << "Quarvel runs headless: "
               << (asked == platform::gl::AskedSide::Headless ? "--headless was given" : choice.reason) << std::endl;
        break;
    case DrawingSide::Unreachable:
        errors << "Quarvel cannot start: " << choice.reason << std::endl;
        break;
    case DrawingSide::Unusable: {
        // The same line as every other error box's on the error stream, then the box itself.
        const std::string text = GRAPHICS_FAILURE + choice.reason;
        errors << ERROR_CAPTION << ": " << text << std::endl;
        platform::gl::showStartErrorBox(text, ERROR_CAPTION);
        break;
    }
    }
    return choice.side;
}

bool canRun(platform::gl::DrawingSide side)
{
    // Headless counts as runnable, while Unreachable and Unusable give false.
    return side == platform::gl::DrawingSide::Screen || side == platform::gl::DrawingSide::Headless;
}

} // namespace qv
