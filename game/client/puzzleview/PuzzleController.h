#pragma once

#include "engine/core/Connection.h"
#include "engine/core/Signal.h"
#include "game/board/Board.h"
#include "game/board/BoardLock.h"

#include <cstdint>

namespace qv {

class PuzzleControlContext;
class PuzzleModel;

// The base of the controllers that let the local player play his board. It keeps the grabbed line,
// the drag axis, the slide offset in cells, the selected cell, the locked axis and the input gates,
// and turns a finished slide into whole-cell moves on the puzzle model. Every way a gesture can end
// (release, reset, input switched off, a lock change, a controller switch) goes through applyMove,
// so the model's beginMove and endMove always pair.
class PuzzleController {
public:
    // Controller types.
    static constexpr std::int32_t TYPE_GAME_PAD = 1;
    static constexpr std::int32_t TYPE_MOUSE = 2;

    // The context and the model must outlive the controller.
    PuzzleController(PuzzleControlContext& context, PuzzleModel& model);
    virtual ~PuzzleController();

    PuzzleController(const PuzzleController&) = delete;
    PuzzleController& operator=(const PuzzleController&) = delete;

    virtual void reset();
    virtual void activate();
    virtual void deactivate();
    virtual void update(float dt);
    virtual bool isCursorOverBoard() const = 0;
    virtual std::int32_t getType() const = 0;
    virtual bool isGamePad() const { return false; }
    virtual void applyMove();
    virtual float getLastOffset() const = 0;
    virtual float getOffset() const = 0;

    // Whether the selection cursor stays on the board while input is off.
    enum class Cursor : std::uint8_t { Shown, Hidden };

    void enableInput();
    void disableInput(Cursor cursor);
    void setLockedAxis(std::int32_t axis);
    std::int32_t getLockedAxis() const { return m_lockedAxis; }
    bool isGrabbed() const { return m_grabbed; }
    bool isColumnDragActive() const { return m_grabbed && m_columnDrag; }
    bool isRowDragActive() const { return m_grabbed && m_rowDrag; }
    std::int32_t getSelectedColumn() const { return m_selectedColumn; }
    std::int32_t getSelectedRow() const { return m_selectedRow; }
    bool isInputDisabled() const { return m_inputDisabled; }
    bool isCursorHidden() const { return m_cursorHidden; }
    // The offset wrapped into [0, length of the dragged line); 0 without a board.
    float getWrappedOffset() const;

    tamsic::util::Signal<> grabbed;
    tamsic::util::Signal<float, float> moveReleased; // last offset, offset
    // Whether a drag's first direction is heard as the line's move sound.
    enum class MoveSound : std::uint8_t { Silent, Play };
    // Whether the dragged line glides from one offset to the other or jumps to its place.
    enum class Snap : std::uint8_t { Jump, Animate };

    tamsic::util::Signal<std::int32_t, Board::Axis> lineSelected; // index, axis
    tamsic::util::Signal<Board::Step, MoveSound> dragDirection;
    tamsic::util::Signal<Snap, float, float> snap; // how, from, to
    tamsic::util::Signal<std::int32_t, std::int32_t> selectionMoved; // column, row
    tamsic::util::Signal<> lockedMoveRejected;
    tamsic::util::Signal<> cellCrossed;

protected:
    // Marks the selected cell as grabbed, with no axis yet.
    void grab();
    // Chooses the drag axis of the grab once: on a locked axis without a gesture on the model, else
    // only when the model opens one. False when the model refused.
    bool chooseAxis(Board::Axis axis);
    bool isAxisLocked(Board::Axis axis) const;
    bool isDraggedAxisLocked() const;
    // The gates every input event passes: input on, board not locked, game input on.
    bool isInputOpen() const;
    // The length of the dragged line, or 0 without a board or an axis.
    std::int32_t getDraggedLength() const;

    PuzzleControlContext* m_context;
    PuzzleModel* m_model;
    bool m_grabbed = false;
    bool m_columnDrag = false;
    bool m_rowDrag = false;
    std::int32_t m_selectedColumn = 0;
    std::int32_t m_selectedRow = 0;
    float m_offset = 0.0f;
    bool m_inputDisabled = false;
    bool m_cursorHidden = false;
    std::int32_t m_lockedAxis = LOCK_AXIS_NONE;
    tamsic::util::ConnectionList m_connections;
};

} // namespace qv
