#include "game/client/modes/CityPanelPlacer.h"

#include "engine/gui/GUI.h"
#include "game/client/world/City.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace qv {
namespace {

using platform::gui::PixelRect;

// How many pixels further a place counts for each row of the panel that stands over the board.
constexpr float BOARD_ROW_COST = 4.0f;

float overlapArea(const PixelRect& a, const PixelRect& b)
{
    const float width = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const float height = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return width > 0.0f && height > 0.0f ? width * height : 0.0f;
}

// The lefts (or tops) at which a panel of that size stands just clear of the rectangle, on either side.
void addSidesOf(float start, float size, float panelSize, float gap, std::vector<float>& places)
{
    places.push_back(std::floor(start - gap - panelSize));
    places.push_back(std::ceil(start + size + gap));
}

bool isClear(const PixelRect& place, const CityPanelPlacer::Room& room, float gap)
{
    if (place.x < 0.0f || place.y < 0.0f || place.x + place.width > room.width || place.y + place.height > room.height)
        return false;
    // Half the gap on each side: a rectangle's own sides were placed a whole gap away.
    const PixelRect margin{place.x - gap / 2.0f, place.y - gap / 2.0f, place.width + gap, place.height + gap};
    return std::none_of(room.blocked.begin(), room.blocked.end(),
                        [&margin](const PixelRect& blocked) { return blocked.overlaps(margin); });
}

float gapIn(const CityPanelPlacer::Room& room) { return std::ceil(CityPanelPlacer::GAP * room.height); }

} // namespace

std::optional<PixelRect> CityPanelPlacer::nearestClearPlace(const PixelRect& home, const Room& room)
{
    const float gap = gapIn(room);
    // The nearest place touches the screen's edges or stands beside something it keeps clear of, on
    // each axis, unless it keeps its own place there. The board's edges are left out: the camera's
    // swing towards a menu moves them, and a panel that followed them would not stand still.
    std::vector<float> lefts{home.x, 0.0f, room.width - home.width};
    std::vector<float> tops{home.y, 0.0f, room.height - home.height};
    for (const PixelRect& side : room.blocked) {
        addSidesOf(side.x, side.width, home.width, gap, lefts);
        addSidesOf(side.y, side.height, home.height, gap, tops);
    }
    std::optional<PixelRect> nearest;
    float nearestCost = std::numeric_limits<float>::infinity();
    for (const float left : lefts)
        for (const float top : tops) {
            const PixelRect place{left, top, home.width, home.height};
            if (!isClear(place, room, gap))
                continue;
            float cost = std::hypot(left - home.x, top - home.y);
            if (room.board)
                cost += BOARD_ROW_COST * overlapArea(place, *room.board) / home.width;
            if (cost < nearestCost) {
                nearestCost = cost;
                nearest = place;
            }
        }
    return nearest;
}

void CityPanelPlacer::place(const std::vector<City*>& cities, const std::vector<const tamsic::gui::GUI*>& menus,
                            Room room)
{
    // Without a screen's size no menu is open to make way for, and every panel stands at home.
    const bool sized = room.width > 0.0f && room.height > 0.0f;
    std::vector<PixelRect> open;
    for (const tamsic::gui::GUI* const menu : menus)
        if (sized && menu != nullptr && menu->isVisible())
            if (const auto area = menu->getDrawnArea())
                open.push_back(*area);
    // With no menu open every panel stands at home; most steps end here, before any panel is measured.
    if (open.empty()) {
        for (City* const city : cities)
            if (city != nullptr)
                city->setHudOffset(0.0f, 0.0f);
        return;
    }
    // First the panels no menu stands over keep their places, then the others make way one by one.
    std::vector<std::pair<City*, PixelRect>> moving;
    for (City* const city : cities) {
        const tamsic::gui::GUI* const panel = city != nullptr ? city->getHud().get() : nullptr;
        const auto area = panel != nullptr && panel->isVisible() ? panel->getDrawnArea() : std::nullopt;
        if (!area) {
            if (city != nullptr)
                city->setHudOffset(0.0f, 0.0f);
            continue;
        }
        const auto [offsetX, offsetY] = city->getHudOffset();
        const PixelRect home{std::round(area->x - offsetX * room.width), std::round(area->y - offsetY * room.height),
                             area->width, area->height};
        if (std::any_of(open.begin(), open.end(), [&home](const PixelRect& menu) { return menu.overlaps(home); })) {
            moving.emplace_back(city, home);
            continue;
        }
        city->setHudOffset(0.0f, 0.0f);
        room.blocked.push_back(home);
    }
    room.blocked.insert(room.blocked.end(), open.begin(), open.end());
    for (const auto& [city, home] : moving)
        room.blocked.push_back(moveAside(*city, home, room));
}

PixelRect CityPanelPlacer::moveAside(City& city, const PixelRect& home, const Room& room)
{
    // A panel already aside stays where it stands while that stays clear: the camera's swing towards the
    // menu moves the board under it, and the panel must not hop between two places as it does.
    const auto [offsetX, offsetY] = city.getHudOffset();
    const PixelRect standing{home.x + offsetX * room.width, home.y + offsetY * room.height, home.width, home.height};
    if ((offsetX != 0.0f || offsetY != 0.0f) && isClear(standing, room, gapIn(room)))
        return standing;
    const std::optional<PixelRect> aside = nearestClearPlace(home, room);
    // With no room anywhere the panel stays at home, where the menu covers it.
    if (!aside) {
        city.setHudOffset(0.0f, 0.0f);
        return home;
    }
    city.setHudOffset((aside->x - home.x) / room.width, (aside->y - home.y) / room.height);
    return *aside;
}

} // namespace qv
