/*
 * Drives the gamepad controller through simulated pads and checks the selection, the sliding of
 * rows and columns, and the moves that reach the model. The fixture's press feeds a button change
 * to the pad machine and runs a step of no length; step updates the input system, then the
 * controller, then the test's clock. The controller's signals are recorded in lists that the tests
 * read, while TestModel tells which moves were sent and whether the gesture was closed. A slide
 * needs A held first, then a direction; releasing the direction snaps the line and releasing A
 * ends the gesture.
 */
#include "ControllerTestSupport.h"
#include "support/ScopedPadMachine.h"

#include "game/client/puzzleview/GamePadPuzzleController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

using namespace controllertest;
using namespace platform::input;
using namespace platform::input::padBit;
using qv::GamePadPuzzleController;

namespace {

// Pads 0 and 1 are plugged before the input system looks for them.
// Two pads plugged in while it lives; none once it goes.
struct PluggedPads {
    // The machine member is built before this body runs, so both pads are plugged into the scoped
    // machine.
    PluggedPads()
    {
        padMachine::plug(0);
        padMachine::plug(1);
    }
    testsupport::ScopedPadMachine machine;
};

class GamePadPuzzleControllerTest : public ::testing::Test {
protected:
    GamePadPuzzleControllerTest()
    {
        // The handlers are connected before the controller is activated, so nothing it signals
        // from then on is missed. Each selection is stored with the clock's time for the repeat
        // test.
        connections.push_back(controller.selectionMoved.connect(
            [this](std::int32_t column, std::int32_t row) { selections.emplace_back(column, row, clock); }));
        connections.push_back(controller.snap.connect(
            [this](qv::PuzzleController::Snap how, float from, float to) { snaps.emplace_back(how, from, to); }));
        connections.push_back(controller.lockedMoveRejected.connect([this] { ++rejected; }));
        controller.activate();
        controller.enableInput();
    }

    // Presses or releases a button of a pad, then runs one short step.
    void press(PadKey key, std::uint16_t bit, bool down, int pad = 0)
    {
        // The mask of held buttons is kept per pad, so pressing a direction while A is down still
        // reports A as held.
        std::uint16_t& held = buttons[pad];
        held = down ? static_cast<std::uint16_t>(held | bit) : static_cast<std::uint16_t>(held & ~bit);
        // The pad gets both the new state and a keystroke for the change, so held buttons and
        // single presses agree.
        padMachine::setReading(pad, PadReading{held, 0, 0, 0, 0, 0, 0});
        padMachine::queueStroke(pad, {key, down ? strokeFlag::DOWN : strokeFlag::UP});
        step(0.0f);
    }
    void step(float dt)
    {
        // Input goes first so the controller sees this step's buttons. The clock moves last, so a
        // signal carries the time its step began: a repeat falling due at 0.25 s in steps of 0.01
        // may be stamped 0.24.
        context.input->update(dt);
        controller.update(dt);
        clock += dt;
    }
    void run(float seconds, float dt = 0.01f)
    {
        // The small slack keeps rounding in the summed time from adding a step: 0.4 s in steps of
        // 0.01 is 40 steps, not 41.
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt)
            step(dt);
    }

    // The order of the members matters: the pads are plugged before the context builds its input
    // system, and the controller comes after the context and board it refers to.
    PluggedPads pads;
    TestContext context;
    TestModel board;
    GamePadPuzzleController controller{context, board.model};
    std::uint16_t buttons[2] = {};
    float clock = 0.0f;
    std::vector<std::tuple<std::int32_t, std::int32_t, float>> selections;
    std::vector<std::tuple<qv::PuzzleController::Snap, float, float>> snaps;
    int rejected = 0;
    // Declared last and so destroyed first, while the controller and the lists the handlers write
    // to still exist.
    tamsic::util::ConnectionList connections;
};

} // namespace

TEST_F(GamePadPuzzleControllerTest, TheSelectionWrapsAndRepeatsWhileHeld)
{
    press(PadKey::DPadLeft, DPAD_LEFT, true);
    press(PadKey::DPadLeft, DPAD_LEFT, false);
    press(PadKey::DPadUp, DPAD_UP, true);
    press(PadKey::DPadUp, DPAD_UP, false);
    ASSERT_EQ(selections.size(), 2u);
    EXPECT_EQ(std::get<0>(selections[0]), 5);
    EXPECT_EQ(std::get<1>(selections[1]), 5);

    // Held down: at once, after 0.25 s, then every 0.1 s.
    selections.clear();
    // Times are measured from this press, which takes no time itself, so the first selection is
    // stamped 0.
    clock = 0.0f;
    press(PadKey::DPadDown, DPAD_DOWN, true);
    run(0.4f);
    press(PadKey::DPadDown, DPAD_DOWN, false);
    ASSERT_EQ(selections.size(), 3u);
    const float expected[] = {0.0f, 0.25f, 0.35f};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(std::get<2>(selections[i]), expected[i], 0.011f) << i;
        // The earlier press up left the selection on row 5, so the three steps down reach rows 0,
        // 1 and 2.
        EXPECT_EQ(std::get<1>(selections[i]), static_cast<std::int32_t>((6 + i) % 6));
    }

    // A second pad does nothing.
    selections.clear();
    press(PadKey::DPadRight, DPAD_RIGHT, true, 1);
    run(0.3f);
    EXPECT_TRUE(selections.empty());
}

TEST_F(GamePadPuzzleControllerTest, ATapSnapsOneCellAndAHoldRampsUp)
{
    press(PadKey::A, A, true);
    press(PadKey::DPadRight, DPAD_RIGHT, true);
    EXPECT_TRUE(controller.isRowDragActive());
    // The line has already left its place in the press's own step of no length; the 4.505 expected
    // below includes this 0.005.
    EXPECT_NEAR(controller.getRawOffset(), 0.005f, 1e-4f);
    // Letting go of the direction snaps the line to the next whole cell while A is still held; the
    // move is read after A is released.
    press(PadKey::DPadRight, DPAD_RIGHT, false);
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_EQ(std::get<0>(snaps[0]), qv::PuzzleController::Snap::Animate);
    EXPECT_EQ(std::get<2>(snaps[0]), 1.0f);
    press(PadKey::A, A, false);
    EXPECT_EQ(board.takeMoves(), (std::vector<std::pair<bool, int>>{{true, 1}}));

    // 0.2 s from 5 to 10 cells a second (1.5 cells), then 0.3 s at 10 (3 cells).
    press(PadKey::A, A, true);
    press(PadKey::DPadDown, DPAD_DOWN, true);
    // Steps of a millisecond keep the summed speed close to the exact 0.005 + 1.5 + 3 = 4.505
    // cells. Let go there, the line ends 5 cells on.
    run(0.5f, 0.001f);
    EXPECT_NEAR(controller.getRawOffset(), 4.505f, 0.02f);
    press(PadKey::DPadDown, DPAD_DOWN, false);
    press(PadKey::A, A, false);
    EXPECT_EQ(board.takeMoves(), (std::vector<std::pair<bool, int>>{{false, 5}}));
    EXPECT_TRUE(board.isGestureClosed());
}

// Right and down count as positive cells, left and up as negative; horizontal directions move a
// row and vertical ones a column.
TEST_F(GamePadPuzzleControllerTest, ATapInEachDirectionMovesItsLineOneCellThatWay)
{
    const struct {
        const char* name;
        PadKey key;
        std::uint16_t bit;
        bool isRow;
        int cells;
    } cases[] = {{"right", PadKey::DPadRight, DPAD_RIGHT, true, 1}, {"left", PadKey::DPadLeft, DPAD_LEFT, true, -1},
        {"down", PadKey::DPadDown, DPAD_DOWN, false, 1}, {"up", PadKey::DPadUp, DPAD_UP, false, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        snaps.clear();
        press(PadKey::A, A, true);
        press(c.key, c.bit, true);
        press(c.key, c.bit, false);
        ASSERT_EQ(snaps.size(), 1u);
        EXPECT_EQ(std::get<0>(snaps[0]), qv::PuzzleController::Snap::Animate);
        EXPECT_EQ(std::get<2>(snaps[0]), static_cast<float>(c.cells));
        press(PadKey::A, A, false);
        EXPECT_EQ(board.takeMoves(), (std::vector<std::pair<bool, int>>{{c.isRow, c.cells}}));
        EXPECT_TRUE(board.isGestureClosed());
    }
}

// A locked line still answers the stick of the pad's direction buttons with a small slide, but the
// gesture must end without a move and leave the model ready for a new one.
TEST_F(GamePadPuzzleControllerTest, LockedRowsWiggleAndSnapBack)
{
    controller.setLockedAxis(qv::LOCK_AXIS_ROWS);
    press(PadKey::A, A, true);
    press(PadKey::DPadLeft, DPAD_LEFT, true);
    EXPECT_EQ(rejected, 1);
    run(0.3f);
    // The slide moves, but no further than the locked limit.
    EXPECT_FLOAT_EQ(controller.getRawOffset(), -controller.getSettings().lockedMaxMovement);
    press(PadKey::DPadLeft, DPAD_LEFT, false);
    ASSERT_EQ(snaps.size(), 1u);
    // The locked line jumps straight to 0 instead of animating, with no distance left to cover.
    EXPECT_EQ(snaps[0], std::make_tuple(qv::PuzzleController::Snap::Jump, 0.0f, 0.0f));
    press(PadKey::A, A, false);
    EXPECT_TRUE(board.takeMoves().empty());
    EXPECT_TRUE(board.isGestureClosed());
}

// The direction goes up while the controller's input is off. If it still counted as held
// afterwards, pressing A would start sliding the row at once; here A must only grab.
TEST_F(GamePadPuzzleControllerTest, ADirectionReleasedWhileInputWasOffSlidesNothing)
{
    press(PadKey::DPadRight, DPAD_RIGHT, true);
    controller.disableInput(qv::PuzzleController::Cursor::Shown);
    press(PadKey::DPadRight, DPAD_RIGHT, false);
    controller.enableInput();
    press(PadKey::A, A, true);
    EXPECT_TRUE(controller.isGrabbed());
    EXPECT_FALSE(controller.isRowDragActive());
    press(PadKey::A, A, false);
    EXPECT_TRUE(board.takeMoves().empty());
    EXPECT_TRUE(board.isGestureClosed());
}
