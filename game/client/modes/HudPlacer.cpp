#include "game/client/modes/HudPlacer.h"

#include "engine/graphics/RenderSystem.h"
#include "engine/gui/GUI.h"
#include "game/client/abilityvisuals/ResourceAbilityMenu.h"
#include "game/client/modes/HudTable.h"
#include "game/client/puzzleview/PuzzleView.h"
#include "game/client/world/City.h"
#include "game/client/world/Globe.h"
#include "game/context/GameContext.h"
#include "game/ui/Cursor.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qv {

using platform::gui::PixelRect;
using tamsic::gui::GUI;

HudPlacer::HudPlacer(const HudTable& table, GameContext& context, const PuzzleView& puzzleView, Owners owners)
    : m_table(table), m_context(context), m_puzzleView(puzzleView), m_owners(std::move(owners))
{
}

void HudPlacer::place()
{
    placeMenusClearOfPointer();
    placeCityPanelsBesideMenus();
    coverUnderBanners();
}

// An open ability menu stands round the globe where the pointer opens it, so the pointer's image (the
// crosshair over a city) would stand over its words: the menu makes way. It stands at its own place
// while the image is clear of that, stays where it was moved while the image is clear of it there,
// and otherwise moves to a place beside its city clear of the image, of the HUD that stays where it is
// (the radar above all, which a player choosing a defence reads) and where it can of the board and of
// the cities' panels, which would have to move aside and could end over a city.
void HudPlacer::placeMenusClearOfPointer() const
{
    ResourceAbilityMenu* const menu = m_owners.abilityMenu();
    if (menu == nullptr)
        return;
    const std::optional<PixelRect> pointer = m_context.m_cursor ? m_context.m_cursor->getDrawnRect() : std::nullopt;
    for (std::int32_t island = 0; island < ResourceAbilityMenu::ISLANDS; ++island) {
        const GUI* const movie = menu->getMovie(island);
        const auto area = movie != nullptr && movie->isVisible() ? movie->getDrawnArea() : std::nullopt;
        if (!area)
            continue;
        const auto [offsetX, offsetY] = menu->getMenuOffset(island);
        const PixelRect home{area->x - offsetX, area->y - offsetY, area->width, area->height};
        if (!pointer || !pointer->overlaps(home)) {
            if (offsetX != 0.0f || offsetY != 0.0f)
                menu->setMenuOffset(island, 0.0f, 0.0f);
            continue;
        }
        if (!pointer->overlaps(*area))
            continue;
        if (const auto place = placeClearOf(*area, *pointer))
            menu->setMenuOffset(island, place->x - home.x, place->y - home.y);
    }
}

// The nearest place for a menu now at the area that is clear of the pointer's image. It keeps clear of
// as much as it can while it stays beside its city, no further than its own width away: the HUD that
// stays put, the board and the cities' panels, else all but the panels; else it keeps clear of the
// HUD that stays put wherever that takes it.
std::optional<PixelRect> HudPlacer::placeClearOf(const PixelRect& area, const PixelRect& pointer) const
{
    using Rects = std::vector<PixelRect>;
    CityPanelPlacer::Room room = screenRoom();
    const Rects board = room.board ? Rects{*room.board} : Rects{};
    const Rects staying = [this] {
        Rects areas;
        addStayingAreas(areas);
        return areas;
    }();
    const Rects panels = cityPanelHomes();
    const auto nearest = [&](const std::vector<const Rects*>& kept) {
        room.blocked = {pointer};
        for (const Rects* const rects : kept)
            room.blocked.insert(room.blocked.end(), rects->begin(), rects->end());
        return CityPanelPlacer::nearestClearPlace(area, room);
    };
    for (const auto& kept : {std::vector{&staying, &board, &panels}, std::vector{&staying, &board}}) {
        const std::optional<PixelRect> place = nearest(kept);
        if (place && std::hypot(place->x - area.x, place->y - area.y) <= area.width)
            return place;
    }
    // However far: a menu over the radar would hide what flies in.
    if (const std::optional<PixelRect> place = nearest({&staying}))
        return place;
    return nearest({});
}

// An open ability menu is worked with, not read past: a city's panel under it waits beside it, clear of
// every other piece of the HUD with a role, and one with no room left anywhere is covered as under a
// banner.
void HudPlacer::placeCityPanelsBesideMenus()
{
    m_cities.clear();
    if (const Globe* const globe = m_owners.globe())
        for (unsigned slot = 0; slot < Globe::SLOT_COUNT; ++slot)
            if (City* const city = globe->getCity(slot))
                m_cities.push_back(city);
    m_menus.clear();
    for (const HudRow& row : HudTable::rows())
        if (row.move == HudMove::ClearOfPointer)
            m_table.forEachMovie(row.piece, [this](const GUI* menu) { m_menus.push_back(menu); });
    // What a panel must keep clear of is measured only while a menu is open to make way for.
    if (std::none_of(m_menus.begin(), m_menus.end(), [](const GUI* menu) { return menu->isVisible(); })) {
        CityPanelPlacer::place(m_cities, {}, {});
        return;
    }
    CityPanelPlacer::Room room = screenRoom();
    addStayingAreas(room.blocked);
    CityPanelPlacer::place(m_cities, m_menus, std::move(room));
}

// A banner's place is fixed, so what it would cover makes way: hidden from the screen while the
// banner shows, back as it goes.
void HudPlacer::coverUnderBanners()
{
    m_shownBanners.clear();
    m_table.forEachMovie(HudRole::Banner, [this](const GUI* banner) {
        if (banner->isDrawn())
            if (const auto area = banner->getDrawnArea())
                m_shownBanners.push_back(*area);
    });
    m_table.forEachMovie(HudRole::GivesWay, [this](GUI* piece) {
        const auto area = m_shownBanners.empty() ? std::nullopt : piece->getDrawnArea();
        piece->setCovered(area && std::any_of(m_shownBanners.begin(), m_shownBanners.end(),
                                              [&area](const PixelRect& banner) { return banner.overlaps(*area); }));
    });
}

CityPanelPlacer::Room HudPlacer::screenRoom() const
{
    CityPanelPlacer::Room room;
    if (m_context.m_renderSystem != nullptr) {
        room.width = static_cast<float>(m_context.m_renderSystem->getRenderMode().width);
        room.height = static_cast<float>(m_context.m_renderSystem->getRenderMode().height);
    }
    if (const auto board = m_puzzleView.getScreenRect()) {
        const auto [left, top, right, bottom] = *board;
        room.board = PixelRect{static_cast<float>(left), static_cast<float>(top), static_cast<float>(right - left),
                               static_cast<float>(bottom - top)};
    }
    return room;
}

// Role by role, banners first, as the places a moving piece weighs are tried in this order.
void HudPlacer::addStayingAreas(std::vector<PixelRect>& areas) const
{
    for (const HudRole role : {HudRole::Banner, HudRole::GivesWay, HudRole::KeptClear})
        for (const HudRow& row : HudTable::rows()) {
            if (row.role != role || row.move != HudMove::Stays)
                continue;
            m_table.forEachMovie(row.piece, [&areas](const GUI* movie) {
                // Visible, if covered: what a menu covers now it would cover in its next place as well.
                if (movie->isVisible())
                    if (const auto area = movie->getDrawnArea())
                        areas.push_back(*area);
            });
        }
}

// Where the cities' panels stand when nothing moves them aside.
std::vector<PixelRect> HudPlacer::cityPanelHomes() const
{
    std::vector<PixelRect> homes;
    const CityPanelPlacer::Room screen = screenRoom();
    if (const Globe* const globe = m_owners.globe())
        for (unsigned slot = 0; slot < Globe::SLOT_COUNT; ++slot) {
            const City* const city = globe->getCity(slot);
            const GUI* const panel = city != nullptr ? city->getHud().get() : nullptr;
            const auto area = panel != nullptr && panel->isVisible() ? panel->getDrawnArea() : std::nullopt;
            if (!area)
                continue;
            const auto [offsetX, offsetY] = city->getHudOffset();
            homes.push_back({area->x - offsetX * screen.width, area->y - offsetY * screen.height, area->width, area->height});
        }
    return homes;
}

} // namespace qv
