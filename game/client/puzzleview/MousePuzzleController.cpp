/*
 * Turns mouse input into line slides in two stages. The button and motion handlers open a grab,
 * pick its axis and end it, while update moves the offset a little each frame towards the cursor.
 * Both stages measure in board cells, which getBoardCursor derives by projecting the board's
 * corners onto the screen. The grab point, the drag flags and m_offset link the stages, and
 * applyMove in the base class hands the result to the model.
 */
#include "game/client/puzzleview/MousePuzzleController.h"

#include "engine/media/InputSystem.h"
#include "engine/core/MathUtil.h"
#include "game/puzzle/PuzzleModel.h"
#include "game/board/Board.h"
#include "game/client/puzzleview/BoardViewBounds.h"
#include "game/client/puzzleview/PuzzleControlContext.h"

#include <algorithm>
#include <cmath>

namespace qv {

using tamsic::util::Vector2;
using tamsic::util::Vector3;

namespace {

constexpr int LEFT_BUTTON = 0;
constexpr int RIGHT_BUTTON = 1;
// Corners closer together than this on screen leave no board to point at.
constexpr float MIN_BOARD_EXTENT = 1e-6f;

MousePuzzleController::Settings readMouseSettings(const tamsic::util::ConfigFile& rules)
{
    // A default-built Settings supplies the default passed with each key, so the numbers stand in
    // one place, the struct itself.
    const MousePuzzleController::Settings d;
    MousePuzzleController::Settings s;
    s.moveThreshold = readRuleSetting(rules, "BoardMouseMoveThreshold", d.moveThreshold, BoardViewBounds::CELLS);
    s.moveSpeed = readRuleSetting(rules, "BoardMouseMoveSpeed", d.moveSpeed, BoardViewBounds::SPEED);
    s.moveAcceleration = readRuleSetting(rules, "BoardMouseMoveAcceleration", d.moveAcceleration, BoardViewBounds::POWER);
    // Nothing uses it: any finite value will do.
    s.moveTightness = readRuleSetting(rules, "BoardMouseMoveTightness", d.moveTightness, SettingRange::Finite);
    s.quickSnapThreshold =
        readRuleSetting(rules, "BoardMouseQuickSnapThreshold", d.quickSnapThreshold, BoardViewBounds::CELLS);
    s.lockedSnapThreshold =
        readRuleSetting(rules, "BoardMouseLockedSnapThreshold", d.lockedSnapThreshold, BoardViewBounds::CELLS);
    return s;
}

// The nearest whole cell, halves away from zero.
float roundCell(float offset)
{
    return std::round(offset);
}

} // namespace

MousePuzzleController::MousePuzzleController(
    PuzzleControlContext& context, PuzzleModel& model, const BoardPlacement& placement)
    : PuzzleController(context, model), m_settings(readMouseSettings(context.getRules())), m_placement(placement)
{
    MousePuzzleController::reset();
}

MousePuzzleController::~MousePuzzleController()
{
    // Drops the connections while this class's own members still exist; the base destructor clears
    // the list only after they are gone.
    deactivate();
}

void MousePuzzleController::reset()
{
    // The base goes first because it may end a grab through applyMove, which reports m_lastOffset
    // in moveReleased. Zeroing the field earlier would change the reported value.
    PuzzleController::reset();
    m_grabPoint = {};
    m_dragDelta = {};
    m_lastOffset = 0.0f;
    m_quickSnapSpent = false;
}

void MousePuzzleController::activate()
{
    // The base empties m_connections before it adds its own, so it must run before the mouse
    // connections are added or they would be lost.
    PuzzleController::activate();
    tamsic::media::InputSystem& input = m_context->getInputSystem();
    m_connections.push_back(input.mouseButtonDown.connect(this, &MousePuzzleController::onMouseDown));
    m_connections.push_back(input.mouseButtonUp.connect(this, &MousePuzzleController::onMouseUp));
    m_connections.push_back(input.mouseMoved.connect(this, &MousePuzzleController::onMouseMove));
}

// Interpolates linearly between the projected top left and bottom right corners. With a board 8
// cells wide whose edges fall at 0.25 and 0.75 of the screen, a cursor at 0.5 gives 0.25 / 0.5 * 8
// = 4. The result is not clamped: a cursor off the board gives negative cells or cells beyond the
// size, and callers must check or clamp.
std::optional<Vector2> MousePuzzleController::getBoardCursor(float cursorX, float cursorY) const
{
    const auto board = m_model->getBoard();
    if (!board || !std::isfinite(cursorX) || !std::isfinite(cursorY))
        return std::nullopt;
    const auto width = static_cast<float>(board->getWidth());
    const auto height = static_cast<float>(board->getHeight());
    const float halfWidth = width * m_placement.scale / 2.0f;
    const float halfHeight = height * m_placement.scale / 2.0f;
    const tamsic::util::Matrix4 view = m_context->getViewMatrix();
    const tamsic::util::Matrix4 projection = m_context->getProjectionMatrix();
    // Corners and cursor both as fractions of the screen, so the size of the screen drops out.
    Vector2 topLeft;
    Vector2 bottomRight;
    if (!tamsic::util::worldToScreen(1.0f, 1.0f, Vector3{-halfWidth, halfHeight + m_placement.offset, -BOARD_DEPTH},
            view, projection, topLeft)
        || !tamsic::util::worldToScreen(1.0f, 1.0f,
            Vector3{halfWidth, -halfHeight + m_placement.offset, -BOARD_DEPTH}, view, projection, bottomRight))
        return std::nullopt;
    const float extentX = bottomRight.x - topLeft.x;
    const float extentY = bottomRight.y - topLeft.y;
    // Written as a negated comparison so that a NaN extent is refused too, before it is used as a
    // divisor.
    if (!(std::fabs(extentX) > MIN_BOARD_EXTENT) || !(std::fabs(extentY) > MIN_BOARD_EXTENT))
        return std::nullopt;
    return Vector2{(cursorX - topLeft.x) / extentX * width, (cursorY - topLeft.y) / extentY * height};
}

bool MousePuzzleController::isInsideBoard(const Vector2& cell, FarEdges farEdges) const
{
    const auto board = m_model->getBoard();
    if (!board)
        return false;
    const auto width = static_cast<float>(board->getWidth());
    const auto height = static_cast<float>(board->getHeight());
    if (cell.x < 0.0f || cell.y < 0.0f)
        return false;
    // On a board 8 wide, x = 8.0 is inside with Included and outside with Excluded. The cursor
    // shape uses the first; a grab needs a point within a real cell and uses the second.
    if (farEdges == FarEdges::Included)
        return cell.x <= width && cell.y <= height;
    return cell.x < width && cell.y < height;
}

bool MousePuzzleController::isCursorOverBoard() const
{
    if (!m_model->getBoard() || !m_context->isGameInputEnabled() || m_cursorHidden)
        return false;
    // A running drag keeps counting as over the board even when the cursor has left it.
    if (m_grabbed && (m_rowDrag || m_columnDrag))
        return true;
    const tamsic::media::MouseState& mouse = m_context->getInputSystem().getMouseState();
    const auto cell = getBoardCursor(mouse.x, mouse.y);
    return cell && isInsideBoard(*cell, FarEdges::Included);
}

void MousePuzzleController::update(float dt)
{
    if (!m_model->getBoard() || !m_context->isGameInputEnabled() || m_cursorHidden)
        return;
    const tamsic::media::MouseState& mouse = m_context->getInputSystem().getMouseState();
    const auto cell = getBoardCursor(mouse.x, mouse.y);
    drag(dt, cell);
    updateCursor(cell);
}

// Eases m_offset towards the cursor, then lets the selection follow the cursor unless a line is
// being dragged. A missing cell leaves both as they were.
void MousePuzzleController::drag(float dt, const std::optional<Vector2>& cell)
{
    const auto board = m_model->getBoard();
    if (!cell || !board)
        return;
    if (m_rowDrag || m_columnDrag) {
        const float target = m_rowDrag ? cell->x - m_grabPoint.x : cell->y - m_grabPoint.y;
        const float error = target - m_offset;
        // The power is taken of the absolute error and the sign put back, since a negative base
        // with a fractional exponent gives NaN. With the default settings, an error of 0.25 and a
        // dt of 0.01 give a speed of 0.5 and a step of 0.5 * 0.01 * 10 = 0.05.
        const float speed = error == 0.0f ? 0.0f : std::copysign(std::pow(std::fabs(error), m_settings.moveAcceleration), error);
        float step = speed * dt * m_settings.moveSpeed;
        // Near the target the step could overshoot: an error of 0.0001 in the same case gives a
        // step of 0.001. Landing exactly on the target keeps the line from swinging around it.
        if (std::fabs(error) < std::fabs(step) || !std::isfinite(step))
            step = error;
        float next = m_offset + step;
        if (isDraggedAxisLocked())
            next = std::clamp(next, -LOCKED_OFFSET_LIMIT, LOCKED_OFFSET_LIMIT);
        if (!std::isfinite(next))
            return;
        // The border between cells lies at the half: going from 0.45 to 0.55 changes the floor
        // from 0 to 1 and emits. An offset held within the locked limit stays at 0 and never does.
        if (std::floor(next + 0.5f) != std::floor(m_offset + 0.5f))
            cellCrossed.emit();
        if (next > m_settings.quickSnapThreshold)
            m_quickSnapSpent = true;
        m_offset = next;
    }
    // The selection stays frozen during a drag, because applyMove moves the line at m_selectedRow
    // or m_selectedColumn and that must be the one lineSelected announced.
    if (m_grabbed && (m_rowDrag || m_columnDrag))
        return;
    // Clamping picks the nearest edge cell for a cursor off the board: on 8 columns, 9.7 becomes 7
    // and -3.2 becomes 0. The board must have at least one row and one column, as clamp needs
    // ordered bounds.
    const std::int32_t column = std::clamp(tamsic::util::truncateToInt32(cell->x), 0, board->getWidth() - 1);
    const std::int32_t row = std::clamp(tamsic::util::truncateToInt32(cell->y), 0, board->getHeight() - 1);
    if (column != m_selectedColumn || row != m_selectedRow) {
        m_selectedColumn = column;
        m_selectedRow = row;
        selectionMoved.emit(column, row);
    }
}

void MousePuzzleController::updateCursor(const std::optional<Vector2>& cell)
{
    if (m_grabbed) {
        m_context->setCursorType(CursorType::RowGrab);
        return;
    }
    if (cell && isInsideBoard(*cell, FarEdges::Included)) {
        m_context->setCursorType(CursorType::RowRelease);
        return;
    }
    // Off the board an Aim shape is left alone; other shapes go back to Normal.
    if (m_context->getCursorType() != CursorType::Aim)
        m_context->setCursorType(CursorType::Normal);
}

void MousePuzzleController::onMouseDown(int button, int, int, float cursorX, float cursorY)
{
    const auto board = m_model->getBoard();
    if (!board || !isInputOpen() || board->isActive())
        return;
    if (button == LEFT_BUTTON) {
        if (m_grabbed || m_rowDrag || m_columnDrag)
            return;
        const auto cell = getBoardCursor(cursorX, cursorY);
        if (!cell || !isInsideBoard(*cell, FarEdges::Excluded))
            return;
        // The grab point keeps its fraction of a cell, so drag distances count from the exact spot
        // pressed. The selected cell is not set here; it comes from the latest drag call.
        m_grabPoint = *cell;
        m_dragDelta = {};
        grab();
    } else if (button == RIGHT_BUTTON && !m_grabbed) {
        m_model->explode();
    }
}

// Only picks the axis or ends a locked drag; the line itself moves in drag. With a threshold of
// 0.5, a delta of (0.3, 0.7) picks the column, and a tie goes to the row.
void MousePuzzleController::onMouseMove(int, int, float cursorX, float cursorY, float dx, float dy)
{
    const auto board = m_model->getBoard();
    if (!board || !m_grabbed || board->isActive() || !isInputOpen())
        return;
    const auto cell = getBoardCursor(cursorX, cursorY);
    if (!cell)
        return;
    m_dragDelta = {cell->x - m_grabPoint.x, cell->y - m_grabPoint.y};
    const float absX = std::fabs(m_dragDelta.x);
    const float absY = std::fabs(m_dragDelta.y);
    if (absX < m_settings.moveThreshold && absY < m_settings.moveThreshold)
        return;
    if (absX < absY)
        dragAlong(Board::Axis::Column, absY, dy);
    else
        dragAlong(Board::Axis::Row, absX, dx);
}

void MousePuzzleController::dragAlong(Board::Axis axis, float delta, float motion)
{
    const bool isRow = axis == Board::Axis::Row;
    const bool onThisAxis = isRow ? m_rowDrag : m_columnDrag;
    const bool onOtherAxis = isRow ? m_columnDrag : m_rowDrag;
    if (onOtherAxis)
        return; // the axis never changes during a grab
    if (onThisAxis) {
        if (isAxisLocked(axis) && delta >= m_settings.lockedSnapThreshold) {
            // Saved before applyMove, which zeroes m_offset on a locked axis and then sends
            // m_lastOffset with moveReleased.
            m_lastOffset = m_offset;
            applyMove();
            lockedMoveRejected.emit();
        }
        return;
    }
    const bool locked = isAxisLocked(axis);
    // When the model refuses the move, the grab stays open without an axis and the next mouse
    // motion tries again.
    if (!chooseAxis(axis))
        return;
    // The direction is the sign of the latest mouse motion, not of the whole drag since the grab.
    if (!locked)
        dragDirection.emit(motion > 0.0f ? Board::Step::Forward : Board::Step::Backward, MoveSound::Silent);
}

void MousePuzzleController::onMouseUp(int button, int, int, float, float)
{
    if (button != LEFT_BUTTON || !isInputOpen())
        return;
    if (m_rowDrag || m_columnDrag) {
        // Keeps the offset as it was before snapping, so moveReleased can report both where the
        // line stood and where it settles.
        m_lastOffset = m_offset;
        if (isDraggedAxisLocked()) {
            // A locked offset is at most 0.49 either way, so this rounds to 0 and the line returns
            // to its place.
            m_offset = roundCell(m_offset);
            lockedMoveRejected.emit();
        } else if (!m_quickSnapSpent && m_offset > 0.0f && m_offset <= 0.5f) {
            // A short flick counts as a full cell: 0.3 becomes 1 here, where plain rounding would
            // take it back to 0.
            m_offset = 1.0f;
            cellCrossed.emit();
        } else if (!m_quickSnapSpent && m_offset < 0.0f && m_offset >= -0.5f) {
            m_offset = -1.0f;
            cellCrossed.emit();
        } else {
            m_offset = roundCell(m_offset);
        }
        m_quickSnapSpent = false;
        applyMove();
    } else if (m_grabbed) {
        // A grab that never got an axis opened no move on the model, so applyMove just closes the
        // grab without moving anything.
        m_lastOffset = 0.0f;
        m_offset = 0.0f;
        applyMove();
    }
}

} // namespace qv
