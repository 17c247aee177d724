#pragma once

#include "platform/gui/MovieView.h"

#include <cmath>

namespace testsupport {

// Lets the moment a button or list row stands on the screen before a click takes it pass on the movie,
// in its own played time and without playing it on: its frame and its frames' commands stay where
// they are. A test that clicks what it just brought up waits so, as a player looks before he clicks.
inline void letButtonsStand(platform::gui::MovieView& view)
{
    const bool paused = view.isPaused();
    view.setPause(true);
    view.advance(static_cast<float>(platform::gui::MovieView::STAND_SECONDS), 1);
    view.setPause(paused);
}

// The game steps of that many seconds each that a game drawing a frame a step plays before a button
// it shows has stood long enough for a click: the step that draws it, then the moment.
inline int stepsForButtonsToStand(float stepSeconds)
{
    return static_cast<int>(std::ceil(platform::gui::MovieView::STAND_SECONDS / stepSeconds)) + 1;
}

} // namespace testsupport
