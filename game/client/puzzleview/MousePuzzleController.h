#pragma once

#include "engine/core/Vector2.h"
#include "game/client/puzzleview/BoardLayout.h"
#include "game/client/puzzleview/PuzzleController.h"

#include <optional>

namespace qv {

// The puzzle controller for mouse play. The left button grabs the cell under the cursor; dragging
// far enough picks the row or the column, whose offset then follows the cursor, faster the further
// behind it is; releasing snaps to whole cells and moves the line. The right button explodes the
// board's combos. The cursor's shape follows what a click would do. The board stands where the view
// that draws it placed it.
class MousePuzzleController : public PuzzleController {
public:
    // Settings from the rules file, read once.
    struct Settings {
        float moveThreshold = 0.5f;
        float moveSpeed = 10.0f;
        float moveAcceleration = 0.5f;
        float moveTightness = 0.8f;
        float quickSnapThreshold = 0.5f;
        float lockedSnapThreshold = 1.5f;
    };
    // The board plane lies this far in front of the camera.
    static constexpr float BOARD_DEPTH = 160.0f;
    // A locked axis lets the line wiggle, never reach the next cell.
    static constexpr float LOCKED_OFFSET_LIMIT = 0.49f;

    // The placement is the view's (PuzzleView::Settings), read from the rules there.
    MousePuzzleController(PuzzleControlContext& context, PuzzleModel& model, const BoardPlacement& placement);
    ~MousePuzzleController() override;

    void reset() override;
    void activate() override;
    void update(float dt) override;
    bool isCursorOverBoard() const override;
    std::int32_t getType() const override { return TYPE_MOUSE; }
    float getLastOffset() const override { return m_lastOffset; }
    float getOffset() const override { return m_offset; }

    const Settings& getSettings() const { return m_settings; }
    const BoardPlacement& getBoardPlacement() const { return m_placement; }
    // The cursor (fractions of the screen) in cells, (0, 0) at the board's top left; none without
    // a board or when the board's corners do not map onto the screen as a proper rectangle.
    std::optional<tamsic::util::Vector2> getBoardCursor(float cursorX, float cursorY) const;

    void onMouseDown(int button, int x, int y, float cursorX, float cursorY);
    void onMouseUp(int button, int x, int y, float cursorX, float cursorY);
    void onMouseMove(int x, int y, float cursorX, float cursorY, float dx, float dy);

private:
    void drag(float dt, const std::optional<tamsic::util::Vector2>& cell);
    void updateCursor(const std::optional<tamsic::util::Vector2>& cell);
    // Whether a cell on the board's right or bottom edge line counts as inside.
    enum class FarEdges : std::uint8_t { Excluded, Included };
    bool isInsideBoard(const tamsic::util::Vector2& cell, FarEdges farEdges) const;
    // Continues a move along one axis: picks it, or ends a grab pushed too far along a locked one.
    void dragAlong(Board::Axis axis, float delta, float motion);

    Settings m_settings;
    BoardPlacement m_placement;
    tamsic::util::Vector2 m_grabPoint;
    tamsic::util::Vector2 m_dragDelta;
    bool m_quickSnapSpent = false;
    float m_lastOffset = 0.0f;
};

} // namespace qv
