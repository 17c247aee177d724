#pragma once

#include "game/board/Board.h"
#include "game/client/puzzleview/BoardLayout.h"
#include "game/shared/RuleSetting.h"

#include <limits>

namespace qv {

// What a board can be shown and moved with. The rules' board view keys (the board's scale and offset,
// the mouse's and the pad's slides, the snap) are read within these bounds, both ends included; any
// other value gives the key's default with the rules file's out-of-range line.
struct BoardViewBounds {
    // The board plane's distance before the camera, in world units.
    static constexpr float BOARD_DISTANCE = -BoardLayout::BOARD_DEPTH;
    // The frames a second of a smooth picture.
    static constexpr float STEPS_PER_SECOND = 60.0f;
    static constexpr float LARGEST_SIDE = static_cast<float>(Board::MAX_SIDE);
    static constexpr float ABOVE_ZERO = std::numeric_limits<float>::denorm_min();

    // A cell's size in world units: none shows no board, and a cell as large as its distance from the
    // camera is wider than the view.
    static constexpr SettingBounds SCALE{ABOVE_ZERO, BOARD_DISTANCE};
    // The board's shift up or down, in world units: shifted as far as it stands away, it is out of view.
    static constexpr SettingBounds OFFSET{-BOARD_DISTANCE, BOARD_DISTANCE};
    // Cells of pointer travel or of a slide: past the largest board's side they are never reached.
    static constexpr SettingBounds CELLS{0.0f, LARGEST_SIDE};
    // Cells a second: beyond crossing the largest board in one frame, a slide is a jump of any length.
    static constexpr SettingBounds SPEED{ABOVE_ZERO, LARGEST_SIDE * STEPS_PER_SECOND};
    // The power of a follow or snap curve: past it a slide's last half cell crawls for minutes.
    static constexpr SettingBounds POWER{ABOVE_ZERO, 10.0f};
    // Seconds of a speed ramp, a selection's repeat or a snap: past them the board stands still for
    // longer than a player waits.
    static constexpr SettingBounds SECONDS{ABOVE_ZERO, 10.0f};
    // How many repeat times a held direction waits before its first repeat.
    static constexpr SettingBounds REPEATS{0.0f, 10.0f};
};

} // namespace qv
