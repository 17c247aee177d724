#include "platform/gl/DrawingSide.h"

#include "platform/gfx/NativeDisplay.h"
#include "platform/gl/SdlDisplay.h"

#include <string>

namespace platform::gl {

DrawingSide chooseDrawingSide(AskedSide asked, std::ostream& errors)
{
    if (asked == AskedSide::Headless) {
        errors << "Quarvel runs headless: --headless was given" << std::endl;
        return DrawingSide::Headless;
    }
    SdlDisplay::Outcome outcome = SdlDisplay::Outcome::NoDisplay;
    std::string reason;
    std::shared_ptr<SdlDisplay> display = SdlDisplay::open(outcome, reason);
    switch (outcome) {
    case SdlDisplay::Outcome::Opened:
        gfx::NativeDisplay::install(std::move(display));
        return DrawingSide::Screen;
    case SdlDisplay::Outcome::NoDisplay:
        errors << "Quarvel runs headless: " << reason << std::endl;
        return DrawingSide::Headless;
    case SdlDisplay::Outcome::Unusable:
        errors << "Quarvel cannot draw: " << reason << std::endl;
        return DrawingSide::Unusable;
    }
    return DrawingSide::Headless;
}

void releaseDrawingSide()
{
    gfx::NativeDisplay::install(nullptr);
}

} // namespace platform::gl
