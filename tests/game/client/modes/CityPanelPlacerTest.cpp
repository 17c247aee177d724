/*
 * Runs nearestClearPlace over a table of blocked areas and boards, comparing each result with the
 * row's expected place or none.
 */
#include "game/client/modes/CityPanelPlacer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using platform::gui::PixelRect;
using qv::CityPanelPlacer;

// On a 640 x 480 screen (a gap of 5 pixels) a panel of 100 x 50 at (200, 100), under a menu that
// stands over its left part.
TEST(CityPanelPlacerTest, APanelWaitsAtTheNearestPlaceClearOfWhatItMustNotCoverAndOffTheBoard)
{
    const PixelRect home{200.0f, 100.0f, 100.0f, 50.0f};
    // The place above has its top at 80 - 5 - 50 = 25, 75 from home; the one on the right starts
    // at 280 + 5 = 285, 85 away.
    const PixelRect menu{180.0f, 80.0f, 100.0f, 100.0f};
    // Ten pixels taller, so the place below, at 190 + 5 = 195, is 95 away and cannot tie with the
    // right's 85.
    const PixelRect tallMenu{180.0f, 80.0f, 100.0f, 110.0f};
    const struct {
        std::string what;
        std::vector<PixelRect> blocked;
        std::optional<PixelRect> board;
        std::optional<PixelRect> expected;
    } cases[] = {
        {"above the menu, the nearest side", {menu}, std::nullopt, PixelRect{200.0f, 25.0f, 100.0f, 50.0f}},
        {"right of it, with the screen's top too near above", {{180.0f, 40.0f, 100.0f, 200.0f}}, std::nullopt,
         PixelRect{285.0f, 100.0f, 100.0f, 50.0f}},
        {"right of it, with the radar above", {tallMenu, {150.0f, 0.0f, 200.0f, 40.0f}}, std::nullopt,
         PixelRect{285.0f, 100.0f, 100.0f, 50.0f}},
        {"right of it, a little further than above but off the board", {tallMenu}, PixelRect{150.0f, 0.0f, 300.0f, 60.0f},
         PixelRect{285.0f, 100.0f, 100.0f, 50.0f}},
        {"nowhere, with the screen full", {menu, {0.0f, 0.0f, 640.0f, 480.0f}}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CityPanelPlacer::Room room{640.0f, 480.0f, c.blocked, c.board};
        const std::optional<PixelRect> place = CityPanelPlacer::nearestClearPlace(home, room);
        // Stops the test on a mismatch, because the checks below read both optionals.
        ASSERT_EQ(place.has_value(), c.expected.has_value());
        if (!place)
            continue;
        EXPECT_FLOAT_EQ(place->x, c.expected->x);
        EXPECT_FLOAT_EQ(place->y, c.expected->y);
        // The panel may only move, so its size is held against home, not the row.
        EXPECT_FLOAT_EQ(place->width, home.width);
        EXPECT_FLOAT_EQ(place->height, home.height);
    }
}

} // namespace
