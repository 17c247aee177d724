/*
 * Carries a slide gesture from grab to finish for the derived controllers. After grab, chooseAxis
 * opens the move on the model, the derived class changes m_offset, and applyMove turns that offset
 * into single-cell moves and closes the gesture. The drag flags and m_lockedAxis decide whether
 * the model is involved at all, so they must not change between opening and closing.
 */
#include "game/client/puzzleview/PuzzleController.h"

#include "engine/core/MathUtil.h"
#include "game/puzzle/PuzzleModel.h"
#include "game/board/Board.h"
#include "game/client/puzzleview/PuzzleControlContext.h"

#include <cmath>
#include <cstdlib>

namespace qv {

PuzzleController::PuzzleController(PuzzleControlContext& context, PuzzleModel& model)
    : m_context(&context), m_model(&model)
{
    // No grab exists yet, so reset does not reach applyMove, which calls pure virtual methods that
    // cannot run during base construction.
    PuzzleController::reset();
}

PuzzleController::~PuzzleController()
{
    m_connections.clear();
}

void PuzzleController::reset()
{
    // An open grab is finished while its drag flags are still set; clearing them first would skip
    // endMove. The selected cell survives a reset.
    if (m_grabbed)
        applyMove();
    moveReleased.emit(0.0f, 0.0f);
    m_offset = 0.0f;
    m_grabbed = false;
    m_columnDrag = false;
    m_rowDrag = false;
    // Input stays off until the game mode turns it on.
    m_inputDisabled = true;
    m_cursorHidden = true;
    m_lockedAxis = LOCK_AXIS_NONE;
}

void PuzzleController::activate()
{
    // Emptying the list first keeps a second activate from connecting the lock signal twice.
    m_connections.clear();
    m_connections.push_back(m_model->boardLockChanged.connect(this, &PuzzleController::setLockedAxis));
}

void PuzzleController::deactivate()
{
    m_connections.clear();
}

void PuzzleController::update(float) {}

void PuzzleController::enableInput()
{
    m_inputDisabled = false;
    m_cursorHidden = false;
}

void PuzzleController::disableInput(Cursor cursor)
{
    // Read before the flag changes, so a grab is ended only on the switch from on to off.
    // Listeners called by applyMove already see the input as disabled.
    const bool wasEnabled = !m_inputDisabled;
    m_inputDisabled = true;
    m_cursorHidden = cursor == Cursor::Hidden;
    if (wasEnabled && m_grabbed)
        applyMove();
}

void PuzzleController::setLockedAxis(std::int32_t axis)
{
    // The drag must end under the old lock. If the new lock covered the dragged axis, applyMove
    // would drop the offset and skip endMove, leaving the model's move open.
    if (m_grabbed && (m_rowDrag || m_columnDrag))
        applyMove();
    m_lockedAxis = axis;
}

bool PuzzleController::isAxisLocked(Board::Axis axis) const
{
    return isSlideLocked(m_lockedAxis, axis);
}

bool PuzzleController::isDraggedAxisLocked() const
{
    return (m_rowDrag && isAxisLocked(Board::Axis::Row)) || (m_columnDrag && isAxisLocked(Board::Axis::Column));
}

bool PuzzleController::isInputOpen() const
{
    return !m_inputDisabled && !m_model->isBoardLocked() && m_context->isGameInputEnabled();
}

std::int32_t PuzzleController::getDraggedLength() const
{
    const auto board = m_model->getBoard();
    if (!board)
        return 0;
    if (m_rowDrag)
        return board->getWidth();
    if (m_columnDrag)
        return board->getHeight();
    return 0;
}

// On a line of 8 cells, an offset of -1.25 keeps its sign through fmod and becomes 6.75 once the
// length is added.
float PuzzleController::getWrappedOffset() const
{
    const std::int32_t length = getDraggedLength();
    if (length <= 0 || !std::isfinite(m_offset))
        return 0.0f;
    const auto l = static_cast<float>(length);
    float wrapped = std::fmod(m_offset, l);
    if (wrapped < 0.0f)
        wrapped += l;
    // A tiny negative remainder can round up to the length itself.
    return wrapped >= l ? 0.0f : wrapped;
}

void PuzzleController::grab()
{
    m_grabbed = true;
    m_rowDrag = false;
    m_columnDrag = false;
    m_offset = 0.0f;
    grabbed.emit();
}

bool PuzzleController::chooseAxis(Board::Axis axis)
{
    // A locked axis never reaches beginMove, which is why applyMove leaves out endMove for it.
    if (!isAxisLocked(axis) && !m_model->beginMove())
        return false;
    const bool isRow = axis == Board::Axis::Row;
    (isRow ? m_rowDrag : m_columnDrag) = true;
    lineSelected.emit(isRow ? m_selectedRow : m_selectedColumn, axis);
    return true;
}

void PuzzleController::applyMove()
{
    if (isDraggedAxisLocked())
        m_offset = 0.0f;
    const auto board = m_model->getBoard();
    if (!board)
        return;

    if (m_offset != 0.0f && (m_rowDrag || m_columnDrag)) {
        const std::int32_t length = m_rowDrag ? board->getWidth() : board->getHeight();
        // Offsets stay finite and small; the modulo keeps the count below one line length anyway.
        const float magnitude = std::isfinite(m_offset) ? std::fabs(m_offset) + 0.5f : 0.0f;
        // Half a cell is added before the floor, so 1.3 gives 1 move and -2.6 gives 3. On a line
        // of 8, an offset of 8 gives 0, since a full turn changes nothing.
        const float wholeLines = std::fmod(std::floor(magnitude), static_cast<float>(length));
        std::int32_t count = tamsic::util::truncateToInt32(wholeLines);
        // A nonzero offset below half a cell still moves one cell, say 0.3 with a magnitude of
        // 0.8. A line of length 1 gives 0, having nowhere to go.
        if (magnitude < 1.0f)
            count = 1 % length;
        const bool positive = m_offset > 0.0f;
        for (std::int32_t i = 0; i < count; ++i) {
            if (m_rowDrag)
                m_model->moveRow(m_selectedRow, positive ? SlideDirection::Right : SlideDirection::Left);
            else
                m_model->moveColumn(m_selectedColumn, positive ? SlideDirection::Down : SlideDirection::Up);
        }
    }
    if ((m_rowDrag || m_columnDrag) && !isDraggedAxisLocked())
        m_model->endMove();
    // Sent before the fields below are cleared, because getOffset must still return the final
    // offset.
    if (m_grabbed)
        moveReleased.emit(getLastOffset(), getOffset());
    m_offset = 0.0f;
    m_grabbed = false;
    m_rowDrag = false;
    m_columnDrag = false;
    // Sent last, and without a grab too, so listeners that read the controller find the gesture
    // already closed.
    snap.emit(Snap::Jump, 0.0f, 0.0f);
}

} // namespace qv
