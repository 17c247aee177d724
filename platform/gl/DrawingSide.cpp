/*
 * Picks at start where the game draws: it tries to open an SDL display and, if that works,
 * installs it under the framework. Otherwise nothing is installed, and the outcome goes back with
 * its reason for the caller to act on. Releasing installs null in the display's place.
 */
#include "platform/gl/DrawingSide.h"

#include "platform/gfx/NativeDisplay.h"
#include "platform/gl/SdlDisplay.h"

namespace platform::gl {

DrawingChoice chooseDrawingSide(AskedSide asked)
{
    // Headless on request returns before SDL is tried, so the reason stays empty.
    if (asked == AskedSide::Headless)
        return DrawingChoice{DrawingSide::Headless, {}};
    SdlDisplay::Outcome outcome = SdlDisplay::Outcome::NoDisplay;
    std::string reason;
    std::shared_ptr<SdlDisplay> display = SdlDisplay::open(outcome, reason);
    switch (outcome) {
    case SdlDisplay::Outcome::Opened:
        gfx::NativeDisplay::install(std::move(display));
        return DrawingChoice{DrawingSide::Screen, {}};
    case SdlDisplay::Outcome::NoDisplay:
        return DrawingChoice{DrawingSide::Headless, reason};
    case SdlDisplay::Outcome::Unreachable:
        return DrawingChoice{DrawingSide::Unreachable, reason};
    case SdlDisplay::Outcome::Unusable:
        return DrawingChoice{DrawingSide::Unusable, reason};
    }
    return DrawingChoice{DrawingSide::Headless, reason};
}

void showStartErrorBox(const std::string& text, const std::string& caption)
{
    SdlDisplay::showErrorBoxAlone(text, caption);
}

void releaseDrawingSide()
{
    gfx::NativeDisplay::install(nullptr);
}

} // namespace platform::gl
