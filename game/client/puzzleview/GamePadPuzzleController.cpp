/*
 * Turns D-pad and button input into selection moves, line slides and explosions. Button signals,
 * connected in activate, handle the moment of a press or release, while update polls the pad for
 * directions that stay down; both paths move the same m_offset and share the repeat timer. A slide
 * runs from grab through startSlide and advanceSlide to releaseDirection, which snaps it, and ends
 * in applyMove when A is let go. m_snapBase remembers the last snapped offset, so that a second
 * press within one grab is measured from there and not from zero.
 */
#include "game/client/puzzleview/GamePadPuzzleController.h"

#include "engine/media/InputState.h"
#include "engine/media/InputSystem.h"
#include "engine/core/Log.h"
#include "game/puzzle/PuzzleModel.h"
#include "game/board/Board.h"
#include "game/client/puzzleview/BoardViewBounds.h"
#include "game/client/puzzleview/PuzzleControlContext.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

constexpr int BUTTON_UP = static_cast<int>(tamsic::media::PadButton::DPadUp);
constexpr int BUTTON_DOWN = static_cast<int>(tamsic::media::PadButton::DPadDown);
constexpr int BUTTON_LEFT = static_cast<int>(tamsic::media::PadButton::DPadLeft);
constexpr int BUTTON_RIGHT = static_cast<int>(tamsic::media::PadButton::DPadRight);
constexpr int BUTTON_A = static_cast<int>(tamsic::media::PadButton::A);
constexpr int BUTTON_B = static_cast<int>(tamsic::media::PadButton::B);
constexpr int BUTTON_X = static_cast<int>(tamsic::media::PadButton::X);

// An untouched Settings supplies the defaults, so the struct's initializers are the one place to
// change them. The SPEED and SECONDS bounds leave out zero, which matters for moveRampTime because
// advanceSlide divides by it.
GamePadPuzzleController::Settings readPadSettings(const tamsic::util::ConfigFile& rules)
{
    const GamePadPuzzleController::Settings d;
    GamePadPuzzleController::Settings s;
    s.maxMoveSpeed = readRuleSetting(rules, "BoardGamePadRowMaxMoveSpeed", d.maxMoveSpeed, BoardViewBounds::SPEED);
    s.minMoveSpeed = readRuleSetting(rules, "BoardGamePadRowMinMoveSpeed", d.minMoveSpeed, BoardViewBounds::SPEED);
    s.moveRampTime =
        readRuleSetting(rules, "BoardGamePadRowMoveAcceleration", d.moveRampTime, BoardViewBounds::SECONDS);
    s.selectionMoveTime =
        readRuleSetting(rules, "BoardGamePadSelectionMoveTime", d.selectionMoveTime, BoardViewBounds::SECONDS);
    s.firstMoveDelayFactor = readRuleSetting(
        rules, "BoardGamePadFirstMoveDelayFactor", d.firstMoveDelayFactor, BoardViewBounds::REPEATS);
    s.lockedMaxMovement =
        readRuleSetting(rules, "BoardGamePadRowLockedMaxMovement", d.lockedMaxMovement, BoardViewBounds::CELLS);
    return s;
}

// Wraps a line index into 0..count-1.
std::int32_t wrapIndex(std::int32_t index, std::int32_t count)
{
    // The remainder of a negative number is negative in C++, hence the added count: with 8 lines,
    // -1 gives -1 + 8 = 7. The count must be above zero.
    return ((index % count) + count) % count;
}

} // namespace

GamePadPuzzleController::GamePadPuzzleController(PuzzleControlContext& context, PuzzleModel& model)
    : PuzzleController(context, model), m_settings(readPadSettings(context.getRules()))
{
    tamsic::util::log(tamsic::util::LogLevel::Trace, "GamePadPuzzleController::GamePadPuzzleController() - Max ",
        m_settings.maxMoveSpeed, " Min ", m_settings.minMoveSpeed);
    GamePadPuzzleController::reset();
}

GamePadPuzzleController::~GamePadPuzzleController()
{
    deactivate();
}

void GamePadPuzzleController::reset()
{
    PuzzleController::reset();
    std::fill(std::begin(m_held), std::end(m_held), false);
    m_slideTime = 0.0f;
    m_snapBase = 0.0f;
    m_lastOffset = 0.0f;
    // A full timer lets a direction that is already down move the selection at the next update,
    // without waiting a repeat time first.
    m_repeatTimer = m_settings.selectionMoveTime;
}

void GamePadPuzzleController::activate()
{
    PuzzleController::activate();
    tamsic::media::InputSystem& input = m_context->getInputSystem();
    m_connections.push_back(input.padButtonDown.connect(this, &GamePadPuzzleController::onButtonDown));
    m_connections.push_back(input.padButtonUp.connect(this, &GamePadPuzzleController::onButtonUp));
}

void GamePadPuzzleController::applyMove()
{
    PuzzleController::applyMove();
    // The line is let go here, so a direction still held may go back to moving the selection
    // without a pause.
    m_repeatTimer = m_settings.selectionMoveTime;
}

// Rounding alone would turn a short slide into no move, so anything between zero and one cell
// counts as one: 0.3 gives 1, -0.3 gives -1, while 1.4 gives 1 and 1.6 gives 2.
float GamePadPuzzleController::getOffset() const
{
    if (m_offset > 0.0f && m_offset < 1.0f)
        return 1.0f;
    if (m_offset < 0.0f && m_offset > -1.0f)
        return -1.0f;
    return std::round(m_offset);
}

bool GamePadPuzzleController::isPadHolding(int button) const
{
    tamsic::media::PadState state;
    return m_context->getInputSystem().getPadState(PAD, state) && state.isDown(static_cast<tamsic::media::PadButton>(button));
}

void GamePadPuzzleController::moveSelection(std::int32_t columns, std::int32_t rows)
{
    // The board supplies both wrap counts, so without one there is nothing to select and no signal
    // goes out.
    const auto board = m_model->getBoard();
    if (!board)
        return;
    m_selectedColumn = wrapIndex(m_selectedColumn + columns, board->getWidth());
    m_selectedRow = wrapIndex(m_selectedRow + rows, board->getHeight());
    selectionMoved.emit(m_selectedColumn, m_selectedRow);
}

void GamePadPuzzleController::onButtonDown(int pad, int button)
{
    const auto board = m_model->getBoard();
    // A press turned away here is not recorded in m_held either, so it cannot start a slide when A
    // is pressed later.
    if (pad != PAD || !board || !isInputOpen() || board->isActive())
        return;
    // Starts the timer below zero to stretch the first wait. With the defaults it is 0.1 * (1 -
    // 2.5) = -0.15, so reaching 0.1 takes 0.25 seconds, or 2.5 repeat times.
    const float firstRepeat = m_settings.selectionMoveTime * (1.0f - m_settings.firstMoveDelayFactor);
    if (button == BUTTON_UP || button == BUTTON_DOWN) {
        const bool up = button == BUTTON_UP;
        m_held[up ? UP : DOWN] = true;
        if (m_grabbed) {
            startSlide(Board::Axis::Column, up ? Board::Step::Backward : Board::Step::Forward);
        } else {
            moveSelection(0, up ? -1 : 1);
            m_repeatTimer = firstRepeat;
        }
    } else if (button == BUTTON_LEFT || button == BUTTON_RIGHT) {
        const bool left = button == BUTTON_LEFT;
        m_held[left ? LEFT : RIGHT] = true;
        if (m_grabbed) {
            startSlide(Board::Axis::Row, left ? Board::Step::Backward : Board::Step::Forward);
        } else {
            moveSelection(left ? -1 : 1, 0);
            m_repeatTimer = firstRepeat;
        }
    } else if (button == BUTTON_A) {
        if (m_grabbed || m_rowDrag || m_columnDrag)
            return;
        grab();
        // Only a direction the pad holds now: one released while input was off must not slide.
        const struct {
            Direction direction;
            int button;
            Board::Axis axis;
            Board::Step step;
        } order[] = {{UP, BUTTON_UP, Board::Axis::Column, Board::Step::Backward},
            {DOWN, BUTTON_DOWN, Board::Axis::Column, Board::Step::Forward},
            {LEFT, BUTTON_LEFT, Board::Axis::Row, Board::Step::Backward},
            {RIGHT, BUTTON_RIGHT, Board::Axis::Row, Board::Step::Forward}};
        // The first direction still held wins, in the order up, down, left, right, because one
        // grab slides one line. Entries found stale on the way are cleared.
        for (const auto& entry : order) {
            if (!m_held[entry.direction])
                continue;
            if (!isPadHolding(entry.button)) {
                m_held[entry.direction] = false;
                continue;
            }
            startSlide(entry.axis, entry.step);
            break;
        }
    } else if ((button == BUTTON_B || button == BUTTON_X) && !m_grabbed) {
        m_model->explode();
    }
}

void GamePadPuzzleController::startSlide(Board::Axis axis, Board::Step step)
{
    const bool isRow = axis == Board::Axis::Row;
    // References, not copies: clearing m_rowDrag and m_columnDrag below also clears otherDrag,
    // which lets the later test pass and the new axis be chosen.
    bool& otherDrag = isRow ? m_columnDrag : m_rowDrag;
    bool& thisDrag = isRow ? m_rowDrag : m_columnDrag;
    if (otherDrag && isAxisLocked(isRow ? Board::Axis::Column : Board::Axis::Row)) {
        // A locked line is given up for the other axis; the grab goes on.
        applyMove();
        m_rowDrag = false;
        m_columnDrag = false;
        m_grabbed = true;
        grabbed.emit();
    }
    // A line that is not locked keeps the grab until A is let go, so a press across it does
    // nothing.
    if (otherDrag)
        return;
    if (!thisDrag && !chooseAxis(axis))
        return;
    // Each press starts the speed ramp again from minMoveSpeed, even when the same line has
    // already moved.
    m_slideTime = 0.0f;
    if (isAxisLocked(axis)) {
        lockedMoveRejected.emit();
        return;
    }
    dragDirection.emit(step, MoveSound::Play);
    // A tiny step at once gives the slide a sign before the next update. With the default speeds
    // it is about 0.005 cells, which getOffset already reports as one whole cell.
    advanceSlide(step, FIRST_NUDGE_SECONDS);
}

void GamePadPuzzleController::advanceSlide(Board::Step step, float dt)
{
    m_slideTime += dt;
    // Speed grows linearly over moveRampTime and then stays at the maximum. With the defaults, 0.1
    // seconds into the slide p is 0.5 and the speed is 7.5 cells a second.
    const float p = std::clamp(m_slideTime / m_settings.moveRampTime, 0.0f, 1.0f);
    const float speed = (1.0f - p) * m_settings.minMoveSpeed + p * m_settings.maxMoveSpeed;
    m_offset += step == Board::Step::Backward ? -speed * dt : speed * dt;
    // A locked line may give a little but not travel: by default it stops 0.1 cells either way.
    if (isDraggedAxisLocked())
        m_offset = std::clamp(m_offset, -m_settings.lockedMaxMovement, m_settings.lockedMaxMovement);
}

void GamePadPuzzleController::update(float dt)
{
    tamsic::media::InputSystem& input = m_context->getInputSystem();
    if (!input.isPadConnected(PAD) || !m_model->getBoard())
        return;
    // Counted before the input checks, so the time spent with input closed or a line grabbed also
    // goes towards the next repeat.
    m_repeatTimer += dt;
    tamsic::media::PadState state;
    if (!input.getPadState(PAD, state) || !m_context->isGameInputEnabled() || m_cursorHidden || m_inputDisabled
        || m_model->isBoardLocked())
        return;
    const bool up = state.isDown(tamsic::media::PadButton::DPadUp);
    const bool down = state.isDown(tamsic::media::PadButton::DPadDown);
    const bool left = state.isDown(tamsic::media::PadButton::DPadLeft);
    const bool right = state.isDown(tamsic::media::PadButton::DPadRight);
    if (m_grabbed) {
        // Down and right are the positive way, matching Step::Forward. Before an axis is chosen
        // neither drag flag is set, both values are false and the grabbed line rests.
        const bool positive = m_columnDrag ? down : m_rowDrag && right;
        const bool negative = m_columnDrag ? up : m_rowDrag && left;
        if (positive)
            advanceSlide(Board::Step::Forward, dt);
        if (negative)
            advanceSlide(Board::Step::Backward, dt);
        return;
    }
    if (m_repeatTimer < m_settings.selectionMoveTime)
        return;
    // The axes are tested separately, so a diagonal moves the selection twice in one update and
    // sends two signals. Of two opposite directions, down and right win.
    if (down || up) {
        m_repeatTimer = 0.0f;
        moveSelection(0, down ? 1 : -1);
    }
    if (right || left) {
        m_repeatTimer = 0.0f;
        moveSelection(right ? 1 : -1, 0);
    }
}

void GamePadPuzzleController::releaseDirection(Board::Axis axis)
{
    // Keeps the unsnapped offset, which the snap signal needs as its starting point once m_offset
    // has been rounded.
    m_lastOffset = m_offset;
    if (isAxisLocked(axis)) {
        m_offset = 0.0f;
        m_snapBase = 0.0f;
        snap.emit(Snap::Jump, 0.0f, 0.0f);
        return;
    }
    // A press that moved less than half a cell still moves one whole cell its way. The button being
    // let go still counts as held here.
    const bool column = axis == Board::Axis::Column;
    const bool forwardHeld = m_held[column ? DOWN : RIGHT];
    const bool backwardHeld = m_held[column ? UP : LEFT];
    // Travel counts from the last snap. From base 1, an offset of 1.2 with right held has
    // travelled 0.2 and goes up to 2; without this step it would round back to 1. From 0.5 cells
    // on, plain rounding decides.
    const float travelled = std::fabs(m_offset - m_snapBase);
    if (forwardHeld && travelled < 0.5f)
        m_offset = std::ceil(m_offset);
    if (backwardHeld && travelled < 0.5f)
        m_offset = std::floor(m_offset);
    m_offset = std::round(m_offset);
    m_snapBase = m_offset;
    snap.emit(Snap::Animate, m_lastOffset, m_offset);
}

void GamePadPuzzleController::onButtonUp(int pad, int button)
{
    // Leaving here keeps m_held set for a button that is up again, which is why the press of A
    // asks the pad itself before it slides.
    if (pad != PAD || !m_context->isGameInputEnabled() || m_inputDisabled || m_model->isBoardLocked())
        return;
    if (button == BUTTON_A) {
        if (m_grabbed) {
            // Taken before applyMove so that getLastOffset gives the slide as it stood when A was
            // let go.
            m_lastOffset = m_offset;
            applyMove();
            m_snapBase = 0.0f;
        }
        return;
    }
    if (button == BUTTON_UP || button == BUTTON_DOWN) {
        if (m_columnDrag)
            releaseDirection(Board::Axis::Column);
        // Cleared after releaseDirection, which reads the flag to learn which way a short press
        // was going.
        m_held[button == BUTTON_UP ? UP : DOWN] = false;
    } else if (button == BUTTON_LEFT || button == BUTTON_RIGHT) {
        if (m_rowDrag)
            releaseDirection(Board::Axis::Row);
        m_held[button == BUTTON_LEFT ? LEFT : RIGHT] = false;
    }
}

} // namespace qv
