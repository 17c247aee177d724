#include "game/frontend/main/StartDrawing.h"

namespace qv {

platform::gl::DrawingSide startDrawing(platform::gl::AskedSide asked, std::ostream& errors)
{
    using platform::gl::DrawingSide;
    const platform::gl::DrawingChoice choice = platform::gl::chooseDrawingSide(asked);
    switch (choice.side) {
    case DrawingSide::Screen:
        break;
    case DrawingSide::Headless:
        errors << "Quarvel runs headless: "
               << (asked == platform::gl::AskedSide::Headless ? "--headless was given" : choice.reason) << std::endl;
        break;
    case DrawingSide::Unusable:
        errors << "Quarvel cannot draw: " << choice.reason << std::endl;
        break;
    }
    return choice.side;
}

} // namespace qv
