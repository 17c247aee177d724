#include "engine/core/Random.h"
#include "game/host/abilities/PuzzleLockAbility.h"
#include "game/shared/ResourceAbilityType.h"
#include "game/board/BoardLock.h"
#include "game/board/BoardScoreSettings.h"
#include "game/client/puzzleview/ControllerTestSupport.h"
#include "game/client/puzzleview/GamePadPuzzleController.h"
#include "game/client/puzzleview/MousePuzzleController.h"
#include "support/BoardMoves.h"
#include "support/LogCapture.h"
#include "support/LoopbackAbilityMode.h"
#include "support/ScopedPadMachine.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <cmath>
#include <string>
#include <vector>

using controllertest::BOARD_LEFT;
using controllertest::CELL_PIXELS;
using platform::input::PadKey;
using testsupport::KindGrid;
using testsupport::LineSlide;
using testsupport::LoopbackClient;

namespace {

using Match = testsupport::LoopbackMatch<testsupport::LoopbackAbilityMode>;

// Pad 0 is plugged before the input system looks for pads, and unplugged once the test is over.
struct PluggedPad {
    PluggedPad() { platform::input::padMachine::plug(0); }
    testsupport::ScopedPadMachine machine;
};

// A round on loopback between Own, who plays with the mouse and the first pad through the puzzle
// controllers on the headless window, and Other, who only spends. Combos of four, so single slides
// make them; the board seed is fixed.
class ClientRoundTest : public ::testing::Test {
protected:
    ClientRoundTest()
        : match([](tamsic::util::ConfigFile& rules) {
              rules.setValue("BoardNumElementsToCombo", 4);
              rules.setValue("StartResourcesDisrupt", 4000);
              rules.setValue("PuzzleLockAxisChangeTime", 600.0f);
              // A single combo of the player's own move earns its blocks' worth.
              rules.setValue("BoardComboMultiplierX1", 1.0f);
              rules.setValue("BoardChainMultiplierX1", 1.0f);
              qv::loadBoardScoreSettings(rules);
          })
    {
        match.mode->setSeedClock([] { return 777u; });
        tamsic::util::seedRandom(5);
    }

    ~ClientRoundTest() override { qv::boardScoreSettings() = qv::BoardScoreSettings{}; }

    void SetUp() override
    {
        own = match.join(L"Own", true);
        other = match.join(L"Other");
        ASSERT_TRUE(own && other);
        mouse = std::make_unique<qv::MousePuzzleController>(context, own->model, qv::BoardPlacement{});
        pad = std::make_unique<qv::GamePadPuzzleController>(context, own->model);
        connections.push_back(mouse->lockedMoveRejected.connect([this] { ++rejected; }));
        connections.push_back(own->model.resourcesChanged.connect(
            [this](std::int32_t a, std::int32_t b, std::int32_t d, std::int32_t r) { shown = {a, b, d, r}; }));
        ASSERT_TRUE(match.startRound(*own));
    }

    // One step of the input, the controller in use and the match.
    void tick()
    {
        context.input->update(controllertest::STEP);
        active->update(controllertest::STEP);
        for (const auto& step : match.steps())
            step();
    }
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            tick();
    }

    void use(qv::PuzzleController& controller)
    {
        if (active != nullptr)
            active->deactivate();
        active = &controller;
        controller.activate();
        controller.enableInput();
    }

    static int pixel(float cell) { return BOARD_LEFT + static_cast<int>(std::lround(cell * CELL_PIXELS)); }
    void cursorTo(float x, float y, int steps = 1)
    {
        context.window().injectMouseMove(pixel(x), pixel(y));
        ticks(steps);
    }
    void mouseButton(int button, bool down, float x, float y)
    {
        using Press = platform::gfx::Window::Press;
        context.window().injectMouseButton(button, down ? Press::Down : Press::Up, pixel(x), pixel(y));
        tick();
    }

    // Grabs the middle of the line and drags it by the slide's amount, lets the line catch up, releases.
    void drag(const LineSlide& slide)
    {
        use(*mouse);
        const float line = static_cast<float>(slide.index) + 0.5f;
        const float along = 2.5f + static_cast<float>(slide.amount);
        const float fromX = slide.isRow ? 2.5f : line;
        const float fromY = slide.isRow ? line : 2.5f;
        cursorTo(fromX, fromY);
        mouseButton(0, true, fromX, fromY);
        cursorTo(slide.isRow ? along : line, slide.isRow ? line : along, 300);
        mouseButton(0, false, slide.isRow ? along : line, slide.isRow ? line : along);
    }

    void press(PadKey key, std::uint16_t bit, bool down)
    {
        padButtons = down ? static_cast<std::uint16_t>(padButtons | bit) : static_cast<std::uint16_t>(padButtons & ~bit);
        platform::input::padMachine::setReading(0, platform::input::PadReading{padButtons, 0, 0, 0, 0, 0, 0});
        platform::input::padMachine::queueStroke(
            0, {key, down ? platform::input::strokeFlag::DOWN : platform::input::strokeFlag::UP});
        tick();
    }
    void tap(PadKey key, std::uint16_t bit)
    {
        press(key, bit, true);
        press(key, bit, false);
    }

    // Walks the pad's selection onto the line, then A with a tap of the direction: one cell.
    void padSlide(bool isRow, std::int32_t index, bool positive)
    {
        using namespace platform::input::padBit;
        use(*pad);
        while (isRow ? pad->getSelectedRow() != index : pad->getSelectedColumn() != index)
            isRow ? tap(PadKey::DPadDown, DPAD_DOWN) : tap(PadKey::DPadRight, DPAD_RIGHT);
        press(PadKey::A, A, true);
        if (isRow)
            positive ? tap(PadKey::DPadRight, DPAD_RIGHT) : tap(PadKey::DPadLeft, DPAD_LEFT);
        else
            positive ? tap(PadKey::DPadDown, DPAD_DOWN) : tap(PadKey::DPadUp, DPAD_UP);
        press(PadKey::A, A, false);
    }

    // The slide reached the board as planned and the host replayed it.
    void expectPlayed(const KindGrid& before, const LineSlide& slide)
    {
        KindGrid expected = before;
        expected.slide(slide);
        ASSERT_TRUE(match.settle(*own));
        EXPECT_TRUE(KindGrid(*own->board()) == expected);
    }

    qv::ServerPlayer& ownOnHost() const { return *match.player(L"Own"); }

    Match match;
    PluggedPad plugged;
    controllertest::TestContext context;
    LoopbackClient* own = nullptr;
    LoopbackClient* other = nullptr;
    std::unique_ptr<qv::MousePuzzleController> mouse;
    std::unique_ptr<qv::GamePadPuzzleController> pad;
    qv::PuzzleController* active = nullptr;
    std::uint16_t padButtons = 0;
    int rejected = 0;
    std::array<std::int32_t, 4> shown{};
    tamsic::util::ConnectionList connections;
};

} // namespace

TEST_F(ClientRoundTest, DragsPadSlidesAndExplosionsReplayOnTheHostAndALockClampsTheNextDrag)
{
    testsupport::LogCapture log(tamsic::util::LogLevel::Error);

    // Slides both ways along both axes, with the mouse and with the pad.
    for (const LineSlide& slide : {LineSlide{true, 1, 2}, LineSlide{false, 4, -1}}) {
        SCOPED_TRACE("mouse");
        const KindGrid before(*own->board());
        drag(slide);
        expectPlayed(before, slide);
    }
    for (const LineSlide& slide : {LineSlide{true, 3, 1}, LineSlide{false, 0, -1}}) {
        SCOPED_TRACE("pad");
        const KindGrid before(*own->board());
        padSlide(slide.isRow, slide.index, slide.amount > 0);
        expectPlayed(before, slide);
    }

    // A slide that makes a combo, exploded with the right button; another, exploded with B.
    for (const bool withPad : {false, true}) {
        SCOPED_TRACE(withPad ? "B" : "right button");
        const auto slide = testsupport::findComboSlide(*own->board());
        ASSERT_TRUE(slide.has_value());
        const KindGrid before(*own->board());
        drag(*slide);
        expectPlayed(before, *slide);
        ASSERT_TRUE(own->board()->hasCombo());
        const std::int32_t nextId = own->board()->getNextElementId();
        if (withPad) {
            use(*pad);
            tap(PadKey::B, platform::input::padBit::B);
        } else {
            mouseButton(1, true, 2.5f, 2.5f);
            mouseButton(1, false, 2.5f, 2.5f);
        }
        ASSERT_TRUE(match.settle(*own));
        EXPECT_GT(own->board()->getNextElementId(), nextId) << "the explosion was refilled";
    }

    // What the explosions earned comes back to Own's record and to the model's signal.
    const auto earned = [&] {
        std::array<std::int32_t, 4> values{};
        for (const qv::ResourceKind kind : qv::RESOURCE_KINDS)
            values[qv::toIndex(kind)] = ownOnHost().getResource(kind);
        return values;
    };
    const auto recorded = [&] {
        std::array<std::int32_t, 4> values{};
        for (const qv::ResourceKind kind : qv::RESOURCE_KINDS)
            values[qv::toIndex(kind)] = own->localPlayer()->getResource(kind);
        return values;
    };
    ASSERT_TRUE(match.pumpUntil([&] { return recorded() == earned(); }));
    EXPECT_NE(earned(), (std::array<std::int32_t, 4>{0, 0, 0, 4000})) << "the round started with 4000 Disrupt only";
    const auto at = [&](qv::ResourceKind kind) { return earned()[qv::toIndex(kind)]; };
    EXPECT_EQ(shown, (std::array<std::int32_t, 4>{at(qv::ResourceKind::Attack), at(qv::ResourceKind::Boost),
                         at(qv::ResourceKind::Defense), at(qv::ResourceKind::Disrupt)}));

    // Other locks Own's board: the controller takes the axis, a drag along it wiggles and moves
    // nothing, the other axis still plays.
    use(*mouse);
    other->send(qv::msg::Game_PlayerResourceAbilityRequest, [&](tamsic::network::NetworkMessage& m) {
        m.writeInt8(static_cast<std::int8_t>(own->localPlayer()->getId()));
        m.writeInt8(static_cast<std::int8_t>(qv::ResourceKind::Disrupt));
    });
    ASSERT_TRUE(match.pumpUntil([&] { return ownOnHost().isLockCheckActive(); }));
    const std::int32_t axis = own->model.getLockAxis();
    ASSERT_NE(axis, qv::LOCK_AXIS_NONE);
    EXPECT_EQ(mouse->getLockedAxis(), axis);
    const bool rowsLocked = axis == qv::LOCK_AXIS_ROWS;
    const KindGrid before(*own->board());
    drag(LineSlide{rowsLocked, 2, 2});
    EXPECT_EQ(rejected, 1);
    ASSERT_TRUE(match.settle(*own));
    EXPECT_TRUE(KindGrid(*own->board()) == before);
    const LineSlide free{!rowsLocked, 2, 1};
    drag(free);
    expectPlayed(before, free);

    EXPECT_FALSE(ownOnHost().isCheater());
    EXPECT_FALSE(match.player(L"Other")->isCheater());
    EXPECT_EQ(log.at(tamsic::util::LogLevel::Error), std::vector<std::wstring>{});
}
