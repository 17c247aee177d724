/*
 * Checks the gesture rules of the base puzzle controller without any input device, by way of a
 * subclass that sets the selected line and offset directly. A test starts a drag, ends it in one
 * of several ways, and then looks at the recorded moves, the emitted signals and whether the
 * model's gesture is closed. A gesture left open would make the next drag fail, so the table tests
 * end each drag before starting another.
 */
#include "ControllerTestSupport.h"

#include "game/client/puzzleview/PuzzleController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace controllertest;
using qv::PuzzleController;
using Axis = qv::Board::Axis;
using SnapKind = qv::PuzzleController::Snap;

namespace {

// The shared gesture protocol, driven directly.
class ScriptedController : public PuzzleController {
public:
    using PuzzleController::PuzzleController;

    bool isCursorOverBoard() const override { return false; }
    std::int32_t getType() const override { return 0; }
    float getLastOffset() const override { return m_offset; }
    float getOffset() const override { return m_offset; }

    // Selects the line, grabs it and opens the drag on the axis. The offset is written last, so
    // nothing done while grabbing can overwrite it. When chooseAxis refuses, the result is false
    // and the offset stays as it was.
    bool startDrag(Axis axis, std::int32_t index, float offset)
    {
        (axis == Axis::Row ? m_selectedRow : m_selectedColumn) = index;
        grab();
        if (!chooseAxis(axis))
            return false;
        m_offset = offset;
        return true;
    }
};

class PuzzleControllerTest : public ::testing::Test {
protected:
    PuzzleControllerTest()
    {
        connections.push_back(controller.moveReleased.connect([this](float, float) { ++released; }));
        connections.push_back(controller.snap.connect([this](SnapKind how, float from, float to) {
            snaps.push_back({how, from, to});
        }));
        controller.activate();
        controller.enableInput();
    }

    // The defaulted comparison lets a test compare the whole list of snaps, order included, with
    // exact floats.
    struct Snap {
        SnapKind how;
        float from, to;
        bool operator==(const Snap&) const = default;
    };

    TestContext context;
    TestModel board;
    ScriptedController controller{context, board.model};
    int released = 0;
    std::vector<Snap> snaps;
    tamsic::util::ConnectionList connections;
};

} // namespace

TEST_F(PuzzleControllerTest, ApplyMoveTurnsTheOffsetIntoWholeCells)
{
    struct Case {
        Axis axis;
        std::int32_t lockedAxis;
        float offset;
        std::vector<std::pair<bool, int>> moves;
    };
    // Any offset short of one cell still moves a full cell in its direction, so 0.3 gives 1 and
    // -0.3 gives -1, while larger ones round to the nearest: -2.49 gives -2. 6.2 rounds to 6,
    // which is no move on a row of 6. A lock stops only drags along its own axis.
    const std::vector<Case> cases = {
        {Axis::Row, qv::LOCK_AXIS_NONE, 0.3f, {{true, 1}}},
        {Axis::Row, qv::LOCK_AXIS_NONE, -0.3f, {{true, -1}}},
        {Axis::Row, qv::LOCK_AXIS_NONE, 0.0f, {}},
        {Axis::Row, qv::LOCK_AXIS_NONE, 1.5f, {{true, 2}}},
        {Axis::Column, qv::LOCK_AXIS_NONE, -2.49f, {{false, -2}}},
        {Axis::Row, qv::LOCK_AXIS_NONE, 6.2f, {}}, // a whole turn of the 6-wide row
        {Axis::Column, qv::LOCK_AXIS_ROWS, 0.3f, {{false, 1}}},
        {Axis::Column, qv::LOCK_AXIS_COLUMNS, 0.4f, {}},
        {Axis::Row, qv::LOCK_AXIS_ROWS, -0.4f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.axis == Axis::Row ? "row" : "column") << " locked " << c.lockedAxis
                                        << " offset " << c.offset);
        controller.setLockedAxis(c.lockedAxis);
        // Both records build up across cases, so they are emptied before the drag whose single
        // release and single snap are checked.
        released = 0;
        snaps.clear();
        // The drag starts even on a locked axis; the lock shows only in the missing move when it
        // ends.
        ASSERT_TRUE(controller.startDrag(c.axis, 2, c.offset));
        controller.applyMove();
        EXPECT_EQ(board.takeMoves(), c.moves);
        EXPECT_EQ(released, 1);
        EXPECT_EQ(snaps, (std::vector<Snap>{{SnapKind::Jump, 0.0f, 0.0f}}));
        EXPECT_FALSE(controller.isGrabbed());
        EXPECT_EQ(controller.getOffset(), 0.0f);
        EXPECT_TRUE(board.isGestureClosed());
    }
}

TEST_F(PuzzleControllerTest, EveryWayOutOfAGestureClosesItOnTheModel)
{
    struct Case {
        const char* what;
        // Ends the open gesture; each way out must apply the pending offset once.
        std::function<void(ScriptedController&)> end;
        int moves;
    };
    const std::vector<Case> cases = {
        {"reset", [](ScriptedController& c) { c.reset(); }, 1},
        {"disableInput", [](ScriptedController& c) { c.disableInput(qv::PuzzleController::Cursor::Hidden); }, 1},
        {"a lock change", [](ScriptedController& c) { c.setLockedAxis(qv::LOCK_AXIS_COLUMNS); }, 1},
        {"a controller switch", [](ScriptedController& c) { c.applyMove(); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes what the previous case may have left behind: a column lock or switched-off input.
        controller.setLockedAxis(qv::LOCK_AXIS_NONE);
        controller.enableInput();
        // An offset of 0.6 is worth one cell. The lock case locks the very axis being dragged and
        // still expects that move, so the drag is finished before the lock takes hold.
        ASSERT_TRUE(controller.startDrag(Axis::Column, 1, 0.6f));
        // The model refuses a second gesture while one is open, which proves that the drag really
        // opened it.
        EXPECT_FALSE(board.model.beginMove());
        c.end(controller);
        EXPECT_EQ(board.takeMoves().size(), static_cast<std::size_t>(c.moves));
        EXPECT_FALSE(controller.isColumnDragActive());
        EXPECT_TRUE(board.isGestureClosed());
    }

    // Switching input off a second time applies nothing again.
    controller.enableInput();
    ASSERT_TRUE(controller.startDrag(Axis::Row, 1, 0.6f));
    controller.disableInput(qv::PuzzleController::Cursor::Shown);
    // Cleared after the first switch-off, so only a release from the second one would show; the
    // one move left in the record comes from the first.
    released = 0;
    controller.disableInput(qv::PuzzleController::Cursor::Hidden);
    EXPECT_EQ(released, 0);
    EXPECT_EQ(board.takeMoves().size(), 1u);
}

TEST_F(PuzzleControllerTest, TheWrappedOffsetStaysWithinTheLine)
{
    // The result lies in 0 up to but not including 6: -0.5 becomes 5.5 and 13 becomes 1. For 1e30
    // repeated subtraction would never end, since taking 6 from such a float leaves it unchanged.
    const std::vector<std::pair<float, float>> cases = {{0.0f, 0.0f}, {2.5f, 2.5f}, {-0.5f, 5.5f}, {13.0f, 1.0f},
        {-12.0f, 0.0f}, {1e30f, std::fmod(1e30f, 6.0f)}};
    for (const auto& [offset, wrapped] : cases) {
        SCOPED_TRACE(offset);
        ASSERT_TRUE(controller.startDrag(Axis::Row, 0, offset));
        EXPECT_FLOAT_EQ(controller.getWrappedOffset(), wrapped);
        // Ends the gesture so that the next case can start its own; the moves are then thrown
        // away.
        controller.applyMove();
        board.takeMoves();
    }
    EXPECT_EQ(controller.getWrappedOffset(), 0.0f);
}
