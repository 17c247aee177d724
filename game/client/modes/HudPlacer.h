#pragma once

#include "game/client/modes/CityPanelPlacer.h"
#include "platform/gui/MovieLayout.h"

#include <functional>
#include <optional>
#include <vector>

namespace tamsic::gui {
class GUI;
}

namespace qv {

class City;
class GameContext;
class Globe;
class HudTable;
class PuzzleView;
class ResourceAbilityMenu;

// Places a client mode's HUD for a step, as its table's rows say: an open ability menu makes way for
// the pointer's image, a city's panel under an open menu waits beside it (CityPanelPlacer), and a
// piece that gives way is covered while a shown banner stands over it. The pieces that stay at their
// places (all with a role but the menus and the cities' panels) are what the moving ones keep clear of.
// It runs on every step, also one that holds the match still, since a menu may close while the match
// is held; a step with no menu open allocates nothing.
class HudPlacer {
public:
    // Where the moving pieces' owners are; either may be none (no game systems yet, no globe).
    struct Owners {
        std::function<Globe*()> globe;
        std::function<ResourceAbilityMenu*()> abilityMenu;
    };

    // The table, the context and the puzzle view outlive the placer.
    HudPlacer(const HudTable& table, GameContext& context, const PuzzleView& puzzleView, Owners owners);

    void place();

private:
    void placeMenusClearOfPointer() const;
    std::optional<platform::gui::PixelRect> placeClearOf(const platform::gui::PixelRect& area,
                                                         const platform::gui::PixelRect& pointer) const;
    void placeCityPanelsBesideMenus();
    void coverUnderBanners();
    // The screen and the board on it, as a piece that moves finds them.
    CityPanelPlacer::Room screenRoom() const;
    // What of the HUD on the screen stays where it is while a menu is open.
    void addStayingAreas(std::vector<platform::gui::PixelRect>& areas) const;
    std::vector<platform::gui::PixelRect> cityPanelHomes() const;

    const HudTable& m_table;
    GameContext& m_context;
    const PuzzleView& m_puzzleView;
    Owners m_owners;
    // Kept between steps, so that a step fills them without allocating.
    std::vector<City*> m_cities;
    std::vector<const tamsic::gui::GUI*> m_menus;
    std::vector<platform::gui::PixelRect> m_shownBanners;
};

} // namespace qv
