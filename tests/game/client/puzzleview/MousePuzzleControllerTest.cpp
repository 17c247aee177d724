/*
 * Drives a mouse puzzle controller through injected window events and checks how it maps the
 * cursor to cells, grabs a line, snaps it on release and rejects moves on a locked axis. The
 * fixture's helpers pass an event to the window, update the input system and then update the
 * controller, and that order carries a cursor position into the controller. Results are read from
 * the controller itself, the cursor shape in the context, the two signal counters and the moves
 * the test model recorded.
 */
#include "ControllerTestSupport.h"

#include "game/client/puzzleview/MousePuzzleController.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace controllertest;
using qv::CursorType;
using qv::MousePuzzleController;

namespace {

class MousePuzzleControllerTest : public ::testing::Test {
protected:
    MousePuzzleControllerTest()
    {
        // Both lambdas capture this and are connected before activation, so the counters cover
        // everything the controller signals from its first moment on.
        connections.push_back(controller.cellCrossed.connect([this] { ++crossed; }));
        connections.push_back(controller.lockedMoveRejected.connect([this] { ++rejected; }));
        controller.activate();
        controller.enableInput();
    }

    // BOARD_LEFT serves as the origin for both x and y, so this holds only while the board starts
    // equally far from the left and top edges. Rounding to a whole pixel can shift the point by up
    // to half a pixel.
    static int pixel(float cell) { return BOARD_LEFT + static_cast<int>(std::lround(cell * CELL_PIXELS)); }

    // The cursor onto a point of the board, in cells, then one step.
    void moveTo(float cellX, float cellY, int steps = 1)
    {
        context.window().injectMouseMove(pixel(cellX), pixel(cellY));
        for (int i = 0; i < steps; ++i) {
            context.input->update(STEP);
            controller.update(STEP);
        }
    }
    void button(int which, bool down, float cellX, float cellY)
    {
        using Press = platform::gfx::Window::Press;
        // The event carries its own position, and each press or release gets an update of its own,
        // so a down and an up never fall into the same step.
        context.window().injectMouseButton(which, down ? Press::Down : Press::Up, pixel(cellX), pixel(cellY));
        context.input->update(STEP);
        controller.update(STEP);
    }

    // The controller is built from context and board, so both must be declared before it.
    TestContext context;
    TestModel board;
    MousePuzzleController controller{context, board.model, qv::BoardPlacement{}};
    int crossed = 0;
    int rejected = 0;
    // Declared last and so destroyed first, which ends the connections while the counters and the
    // controller they refer to still exist.
    tamsic::util::ConnectionList connections;
};

} // namespace

TEST_F(MousePuzzleControllerTest, TheBoardsCornersMapToItsFirstAndLastCell)
{
    // The arguments are fractions of the screen. The six cells span 0.25 to 0.75, so one cell is
    // 1/12 of the screen, and column 4.5 lies at 0.25 + 4.5 / 12 = 0.625.
    const auto topLeft = controller.getBoardCursor(0.25f, 0.25f);
    const auto bottomRight = controller.getBoardCursor(0.75f, 0.75f);
    ASSERT_TRUE(topLeft && bottomRight);
    EXPECT_NEAR(topLeft->x, 0.0f, 1e-4f);
    EXPECT_NEAR(topLeft->y, 0.0f, 1e-4f);
    EXPECT_NEAR(bottomRight->x, 6.0f, 1e-4f);
    EXPECT_NEAR(bottomRight->y, 6.0f, 1e-4f);

    // Through the window: the selection follows the cursor and the shape says a click would grab.
    moveTo(4.5f, 1.5f);
    EXPECT_EQ(controller.getSelectedColumn(), 4);
    EXPECT_EQ(controller.getSelectedRow(), 1);
    EXPECT_TRUE(controller.isCursorOverBoard());
    EXPECT_EQ(context.cursor, CursorType::RowRelease);
    moveTo(6.0f, 6.0f); // the far edge shows the shape but cannot start a grab
    EXPECT_EQ(context.cursor, CursorType::RowRelease);
    // A press at 6.0 would mean cell 6, one past the last index 5, so it must not grab.
    button(0, true, 6.0f, 6.0f);
    EXPECT_FALSE(controller.isGrabbed());
    moveTo(7.0f, 3.0f);
    EXPECT_EQ(context.cursor, CursorType::Normal);
    // The shape is set by hand while the cursor is already off the board. A further move outside
    // must leave it alone, because only leaving the board puts the normal shape back.
    context.cursor = CursorType::Aim;
    moveTo(7.5f, 3.0f);
    EXPECT_EQ(context.cursor, CursorType::Aim);
    moveTo(2.5f, 2.5f);
    button(0, true, 2.5f, 2.5f);
    EXPECT_TRUE(controller.isGrabbed());
    EXPECT_EQ(context.cursor, CursorType::RowGrab);
}

TEST_F(MousePuzzleControllerTest, CamerasThatShowNoProperBoardLeaveTheCursorOffIt)
{
    struct Case {
        const char* what;
        tamsic::util::Matrix4 view;
    };
    tamsic::util::Matrix4 away; // the board pushed far off the screen
    away(3, 0) = 500.0f;
    tamsic::util::Matrix4 flat; // every x the same: a board seen edge on
    // With the x scale at zero all columns fall together, so a screen point no longer belongs to
    // one column.
    flat(0, 0) = 0.0f;
    for (const Case& c : {Case{"off screen", away}, Case{"edge on", flat}}) {
        SCOPED_TRACE(c.what);
        context.view = c.view;
        EXPECT_FALSE(controller.getBoardCursor(0.5f, 0.5f).has_value());
        moveTo(2.5f, 2.5f);
        EXPECT_FALSE(controller.isCursorOverBoard());
        button(0, true, 2.5f, 2.5f);
        EXPECT_FALSE(controller.isGrabbed());
    }
}

TEST_F(MousePuzzleControllerTest, ReleasesSnapToWholeCells)
{
    struct Case {
        const char* what;
        // Each stop is measured from the grab point at 2.5, so 0.6 puts the cursor at column 3.1.
        std::vector<float> path; // cursor stops along the row, in cells from the grab, settled at each
        // True runs 300 updates at each stop so the offset catches up with the cursor; false runs
        // one, leaving it to the release to finish the move.
        bool settle;
        // In each pair true stands for a row, and the number is the signed count of cells.
        std::vector<std::pair<bool, int>> moves;
    };
    // Mirrored paths do not give mirrored moves: 0.7 and back to 0.3 moves nothing, while -0.7 and
    // back to -0.3 still moves one cell left. A half rounds away from zero here, so 1.5 gives 2.
    const std::vector<Case> cases = {
        {"a flick right", {0.6f}, false, {{true, 1}}},
        {"out to 0.7 and back to 0.3", {0.7f, 0.3f}, true, {}},
        {"out to -0.7 and back to -0.3", {-0.7f, -0.3f}, true, {{true, -1}}},
        {"1.5", {1.5f}, true, {{true, 2}}},
        {"0.5 without a spent quick snap", {0.5f}, true, {{true, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        moveTo(2.5f, 2.5f);
        button(0, true, 2.5f, 2.5f);
        ASSERT_TRUE(controller.isGrabbed());
        // Starting from 0 makes the bound work for leftward paths too: there the allowed maximum
        // is 0, so the offset may never turn positive.
        float highest = 0.0f;
        for (const float stop : c.path) {
            context.window().injectMouseMove(pixel(2.5f + stop), pixel(2.5f));
            for (int i = 0; i < (c.settle ? 300 : 1); ++i) {
                context.input->update(STEP);
                controller.update(STEP);
                highest = std::max(highest, controller.getOffset());
            }
            if (c.settle) {
                EXPECT_NEAR(controller.getOffset(), stop, 1e-4f);
            }
        }
        // The offset follows the cursor and never passes it.
        EXPECT_LE(highest, std::max(0.0f, *std::max_element(c.path.begin(), c.path.end())) + 1e-4f);
        EXPECT_TRUE(controller.isRowDragActive());
        const float at = 2.5f + c.path.back();
        button(0, false, at, 2.5f);
        // The whole list is compared, so the moves of an earlier case must be gone by now;
        // takeMoves empties the record.
        EXPECT_EQ(board.takeMoves(), c.moves);
        EXPECT_FALSE(controller.isGrabbed());
        EXPECT_TRUE(board.isGestureClosed());
    }
}

TEST_F(MousePuzzleControllerTest, ALockedAxisWigglesAndRejects)
{
    controller.setLockedAxis(qv::LOCK_AXIS_COLUMNS);
    moveTo(2.5f, 2.5f);
    button(0, true, 2.5f, 2.5f);
    // The cursor settles 0.9 cells below the grab, but the offset stops at the limit for locked
    // lines.
    moveTo(2.5f, 3.4f, 300);
    EXPECT_TRUE(controller.isColumnDragActive());
    EXPECT_FLOAT_EQ(controller.getOffset(), MousePuzzleController::LOCKED_OFFSET_LIMIT);
    // The column was chosen without a gesture on the model.
    EXPECT_TRUE(board.isGestureClosed());
    // Now the cursor is 1.5 cells from the grab. One step is enough to reject the move and drop
    // the grab, so the button release that follows must not count a second rejection.
    moveTo(2.5f, 4.0f);
    EXPECT_EQ(rejected, 1);
    EXPECT_FALSE(controller.isGrabbed());
    button(0, false, 2.5f, 4.0f);
    EXPECT_TRUE(board.takeMoves().empty());

    // A release before the cursor went that far is rejected too, and moves nothing.
    moveTo(2.5f, 2.5f);
    button(0, true, 2.5f, 2.5f);
    moveTo(2.5f, 1.8f, 300);
    EXPECT_FLOAT_EQ(controller.getOffset(), -MousePuzzleController::LOCKED_OFFSET_LIMIT);
    button(0, false, 2.5f, 1.8f);
    EXPECT_EQ(rejected, 2);
    EXPECT_TRUE(board.takeMoves().empty());

    // The right button explodes only while idle.
    moveTo(2.5f, 2.5f);
    button(0, true, 2.5f, 2.5f);
    button(1, true, 2.5f, 2.5f);
    EXPECT_TRUE(controller.isGrabbed());
}

TEST(MousePuzzleControllerSettingsTest, BadSettingsGiveTheDefaultWithAWarning)
{
    TestContext context;
    TestModel board;
    context.rules.setValue("BoardMouseMoveSpeed", 0.0f);
    context.rules.setValue("BoardMouseMoveThreshold", -1.0f);
    context.rules.setValue("BoardMouseMoveAcceleration", std::numeric_limits<float>::quiet_NaN());
    context.rules.setValue("BoardMouseLockedSnapThreshold", 2.5f);
    // The capture has to exist before the controller, whose constructor reads the settings and
    // warns.
    testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
    MousePuzzleController controller(context, board.model, qv::BoardPlacement{});
    const MousePuzzleController::Settings defaults;
    EXPECT_EQ(controller.getSettings().moveSpeed, defaults.moveSpeed);
    EXPECT_EQ(controller.getSettings().moveThreshold, defaults.moveThreshold);
    EXPECT_EQ(controller.getSettings().moveAcceleration, defaults.moveAcceleration);
    // A valid value survives next to three bad ones: each setting falls back alone.
    EXPECT_EQ(controller.getSettings().lockedSnapThreshold, 2.5f);
    EXPECT_GE(log.at(tamsic::util::LogLevel::Warning).size(), 3u);
}
