#pragma once

#include "game/client/modes/BaseGameModeClient.h"
#include "game/client/modes/HudTable.h"
#include "support/ScreenRects.h"

#include <string>
#include <vector>

namespace clientmodetest {

// Each movie of the mode's HUD table with its name: the piece's, with the movie's place among the
// piece's for a piece of several ("city panel 2", "ability menu 0").
struct HudMovie {
    std::string name;
    const tamsic::gui::GUI* movie = nullptr;
    qv::HudPiece piece = qv::HudPiece::CityPanels;
};

inline std::vector<HudMovie> hudMovies(const qv::BaseGameModeClient& mode)
{
    std::vector<HudMovie> movies;
    for (const qv::HudRow& row : qv::HudTable::rows()) {
        std::vector<const tamsic::gui::GUI*> own;
        mode.getHud().forEachMovie(row.piece, [&own](const tamsic::gui::GUI* movie) { own.push_back(movie); });
        for (std::size_t place = 0; place < own.size(); ++place)
            movies.push_back({own.size() > 1 ? row.name + (" " + std::to_string(place)) : std::string(row.name),
                              own[place], row.piece});
    }
    return movies;
}

// What the player sees of the mode's HUD now, as its table draws it: the shown elements of each drawn
// movie of every piece that what covers the HUD leaves, named "<movie's name>/<element>"; every label's
// text is held to the smallest readable height.
inline std::vector<testsupport::ScreenRect> hudRects(const qv::BaseGameModeClient& mode, float minimumTextPixels)
{
    std::vector<testsupport::ScreenRect> rects;
    const qv::HudTable::Cover cover = mode.getHudCover();
    for (const HudMovie& each : hudMovies(mode)) {
        if (qv::HudTable::isHidden(each.piece, cover))
            continue;
        const std::vector<testsupport::ScreenRect> shown = testsupport::shownElements(each.name, each.movie, minimumTextPixels);
        rects.insert(rects.end(), shown.begin(), shown.end());
    }
    return rects;
}

// The countdown's "Go!" and the mode's name stand over the globe until they go by themselves, a second
// and a half of the countdown movie's own frames after the count, which the tests' steps do not
// advance: the HUD of the round is what stays, so the movie is run on past them (at most four seconds).
inline bool runTheCountdownOut(const qv::BaseGameModeClient& mode)
{
    tamsic::gui::GUI& countdown = *mode.getCountdownMovie();
    constexpr float FRAME = 1.0f / 30.0f;
    for (int frame = 0; frame < 120; ++frame) {
        if (testsupport::shownElements("countdown", &countdown, 0.0f).empty())
            return true;
        countdown.update(FRAME, 1);
    }
    return false;
}

} // namespace clientmodetest
