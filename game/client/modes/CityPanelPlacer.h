#pragma once

#include "platform/gui/MovieLayout.h"

#include <optional>
#include <vector>

namespace tamsic::gui {
class GUI;
}

namespace qv {

class City;

// Keeps every city's panel (the player's name, health and shield) whole on the screen while an ability
// menu is open. A panel the open menu would stand over waits at the nearest place that is on the screen
// and clear of the menu, of the other panels and of the rest of the HUD, off the board unless a place
// over its edge is much nearer; it goes back to its own place as soon as no open menu stands over that.
// Nothing else of the HUD moves. Places are in screen pixels.
class CityPanelPlacer {
public:
    // Where a panel that makes way may stand: the screen, less what it never covers (the HUD's other
    // movies on the screen, and in place() the open menus and the other panels too), and the board,
    // which it covers only where that is much nearer than a place beside it.
    struct Room {
        float width = 0.0f;
        float height = 0.0f;
        std::vector<platform::gui::PixelRect> blocked;
        std::optional<platform::gui::PixelRect> board;
    };

    // Sets each city's panel offset for the menus' movies (the hidden ones stand over nothing).
    static void place(const std::vector<City*>& cities, const std::vector<const tamsic::gui::GUI*>& menus, Room room);

    // The nearest place in the room for a panel of the home place's size, a gap clear of every blocked
    // rectangle; a place over the board costs as if it lay further by its rows over it. None when the
    // room has no such place.
    static std::optional<platform::gui::PixelRect> nearestClearPlace(const platform::gui::PixelRect& home,
                                                                     const Room& room);

    // The room left between a moved panel and what it keeps clear of, as a share of the screen's height.
    static constexpr float GAP = 0.01f;

private:
    // Sets the city's panel offset for the nearest place aside from its home; what it then covers.
    static platform::gui::PixelRect moveAside(City& city, const platform::gui::PixelRect& home, const Room& room);
};

} // namespace qv
