/*
 * Feeds raw window messages and pad readings into a headless machine, steps the input system and
 * checks the signals and state that result. Injected input waits until update is called, which
 * turns it into signals and refreshes the mouse and pad state. The fixture's start builds the
 * render system and then the input system on top of it, and records mouse moves and pad buttons;
 * TearDown takes them down in reverse. Pads plugged in before start are connected at once, later
 * ones when a scan finds them.
 */
#include "support/ScopedHeadlessMachine.h"
#include "support/ScopedPadMachine.h"

#include "engine/media/InputSystem.h"
#include "engine/graphics/RenderSystem.h"
#include "platform/gfx/HeadlessMachine.h"
#include "platform/gfx/Window.h"
#include "platform/input/PadMachine.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using namespace tamsic;
using namespace tamsic::media;
using namespace platform::input;

namespace {

constexpr float STEP = 0.016f;

// One mouseMoved signal. The meaning of dx and dy depends on the mode: full screen they are the
// motion as a fraction of the screen, not limited to its edges, and in a window they are the
// position as a fraction.
struct Moved {
    int x, y;
    float nx, ny, dx, dy;
};

class InputSystemTest : public ::testing::Test {
protected:
    // The input system was built on the render system, so it goes first. Tests that start several
    // times call this themselves, and the extra call at the end does no harm because resetting an
    // empty pointer has no effect.
    void TearDown() override
    {
        m_input.reset();
        m_render.reset();
    }

    void start(std::uint32_t width, std::uint32_t height, bool fullscreen)
    {
        graphics::RenderMode mode;
        mode.width = width;
        mode.height = height;
        mode.isFullscreen = fullscreen;
        m_render = std::make_unique<graphics::RenderSystem>(mode);
        // The pixel values expected by the tests hold only for the width asked for, so a different
        // mode has to fail here and not in some later comparison.
        ASSERT_EQ(m_render->getRenderMode().width, width);
        m_input = std::make_unique<InputSystem>(*m_render);
        // Starts each round of a looping test with no moves, so that the counts there begin at
        // zero.
        m_moves.clear();
        m_connections.push_back(m_input->mouseMoved.connect([this](int x, int y, float nx, float ny, float dx, float dy) {
            m_moves.push_back({x, y, nx, ny, dx, dy});
        }));
        m_connections.push_back(m_input->padButtonDown.connect([this](int pad, int button) { m_padEvents.push_back({pad, button, true}); }));
        m_connections.push_back(m_input->padButtonUp.connect([this](int pad, int button) { m_padEvents.push_back({pad, button, false}); }));
    }

    platform::gfx::Window& window() { return *m_render->getWindowHandle(); }

    // A pad button signal, with down false for a release. The defaulted comparison lets whole
    // sequences be checked at once, order included.
    struct PadEvent {
        int pad, button;
        bool down;
        bool operator==(const PadEvent&) const = default;
    };

    // Declared before the two systems. Members are destroyed in reverse order, so the simulated
    // machines outlive whatever still uses them.
    testsupport::ScopedHeadlessMachine m_headless;
    testsupport::ScopedPadMachine m_pads;
    std::unique_ptr<graphics::RenderSystem> m_render;
    std::unique_ptr<InputSystem> m_input;
    util::ConnectionList m_connections;
    std::vector<Moved> m_moves;
    std::vector<PadEvent> m_padEvents;
};

} // namespace

TEST_F(InputSystemTest, FullScreenMotionIsScaledToTheScreenAndAddsUpOverAStep)
{
    struct Case {
        std::uint32_t width, height;
        float movedX, movedY;
    };
    // Motion counts are scaled from a 1280 x 1024 reference: at 640 x 480 a motion of 10 becomes
    // 10 x 640 / 1280 = 5 across and 10 x 480 / 1024 = 4.6875 down.
    for (const Case& test : {Case{1280, 1024, 10.0f, 10.0f}, Case{640, 480, 5.0f, 4.6875f}}) {
        SCOPED_TRACE(test.width);
        start(test.width, test.height, true);
        window().injectMouseMotion(10, 10);
        m_input->update(STEP);

        ASSERT_EQ(m_moves.size(), 1u);
        EXPECT_EQ(m_moves[0].x, static_cast<int>(test.movedX));
        // The pixel position is cut to a whole number, 4 for 4.6875, while the fractions below
        // keep the exact value.
        EXPECT_EQ(m_moves[0].y, static_cast<int>(test.movedY));
        EXPECT_FLOAT_EQ(m_moves[0].dx, test.movedX / static_cast<float>(test.width));
        EXPECT_FLOAT_EQ(m_moves[0].dy, test.movedY / static_cast<float>(test.height));
        // The cursor starts in the top left corner, so after the first step its place equals the
        // motion.
        EXPECT_FLOAT_EQ(m_input->getMouseState().x, test.movedX / static_cast<float>(test.width));
        EXPECT_FLOAT_EQ(m_input->getMouseState().y, test.movedY / static_cast<float>(test.height));

        // Every motion of a step counts, a way back included; the window's places count for nothing.
        window().injectMouseMotion(30, 0);
        window().injectMouseMove(0, 0);
        window().injectMouseMotion(-10, 0);
        window().injectMouseMove(static_cast<int>(test.width / 2), static_cast<int>(test.height / 2));
        m_input->update(STEP);
        // Two motions in one step make one signal. They add up to 30 - 10 = 20, and with the first
        // 10 the cursor stands at three times the first move.
        ASSERT_EQ(m_moves.size(), 2u);
        EXPECT_FLOAT_EQ(m_input->getMouseState().x, 3.0f * test.movedX / static_cast<float>(test.width));
        EXPECT_FLOAT_EQ(m_input->getMouseState().y, test.movedY / static_cast<float>(test.height));

        // No message, no motion; a place alone moves nothing.
        m_input->update(STEP);
        window().injectMouseMove(3, 3);
        m_input->update(STEP);
        EXPECT_EQ(m_moves.size(), 2u);
        TearDown();
    }
}

// Quick moves between two steps that add up to more than the screen reach the controls whole, on
// both axes and both ways, though the cursor stops at the screen's edge.
TEST_F(InputSystemTest, AFullScreenBurstLongerThanTheScreenArrivesWhole)
{
    const struct {
        const char* way;
        int dx, dy;
        float cursorX, cursorY; // where the cursor ends
    } cases[] = {
        {"down", 0, 300, 640.0f, 720.0f},
        {"up", 0, -300, 640.0f, 0.0f},
        {"right", 600, 0, 1280.0f, 360.0f},
        {"left", -600, 0, 0.0f, 360.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        // From the top-left corner to the middle, then five moves: one and a half screens down or up,
        // a little over two across.
        m_headless->displayModes.push_back({1280, 720, 60, platform::gfx::Format::X8R8G8B8});
        start(1280, 720, true);
        // 512 counts down are 512 x 720 / 1024 = 360 pixels, half the height, and 640 counts
        // across are 640 pixels, half the width.
        window().injectMouseMotion(640, 512);
        m_input->update(STEP);
        ASSERT_FLOAT_EQ(m_input->getMouseState().y * 720.0f, 360.0f);
        m_moves.clear();
        for (int i = 0; i < 5; ++i)
            window().injectMouseMotion(c.dx, c.dy);
        m_input->update(STEP);
        ASSERT_EQ(m_moves.size(), 1u);
        // The whole motion is reported: 5 x 600 / 1280 is about 2.34 screens across, and 5 x 300 x
        // 0.703 / 720 about 1.46 down. Taking the difference of two cursor places would lose what
        // lies past the edge.
        EXPECT_FLOAT_EQ(m_moves[0].dx, 5.0f * static_cast<float>(c.dx) / 1280.0f);
        EXPECT_FLOAT_EQ(m_moves[0].dy, 5.0f * static_cast<float>(c.dy) * (720.0f / 1024.0f) / 720.0f);
        EXPECT_NEAR(m_input->getMouseState().x * 1280.0f, c.cursorX, 1.0f);
        EXPECT_NEAR(m_input->getMouseState().y * 720.0f, c.cursorY, 1.0f);
        TearDown();
    }
}

TEST_F(InputSystemTest, WindowedCursorTakesTheLastPositionAndStaysInside)
{
    start(800, 600, false);
    // Two places in one step give one signal with the later of them. Unlike motion, places are not
    // added up.
    window().injectMouseMove(100, 50);
    window().injectMouseMove(200, 150);
    m_input->update(STEP);
    ASSERT_EQ(m_moves.size(), 1u);
    EXPECT_EQ(m_moves[0].x, 200);
    EXPECT_EQ(m_moves[0].y, 150);
    // In a window dx and dy carry the position as fractions, which the controls rely on.
    EXPECT_FLOAT_EQ(m_moves[0].dx, 0.25f);
    EXPECT_FLOAT_EQ(m_moves[0].dy, 0.25f);

    // 900 lies outside the 800 wide window, so x is held at 800 and the state at exactly 1.
    window().injectMouseMove(900, 10);
    m_input->update(STEP);
    EXPECT_EQ(m_moves.back().x, 800);
    EXPECT_EQ(m_input->getMouseState().x, 1.0f);

    // The top-left corner and the middle are places like any other; a mouse's motion is no place.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{400, 300}}) {
        window().injectMouseMove(x, y);
        // In a window it is the other way round from full screen: places move the cursor and raw
        // motion is ignored.
        window().injectMouseMotion(50, 50);
        m_input->update(STEP);
        EXPECT_EQ(m_moves.back().x, x);
        EXPECT_EQ(m_moves.back().y, y);
    }
    // Parks the cursor at (800, 10), a spot that the click below does not name.
    window().injectMouseMove(900, 10);
    m_input->update(STEP);

    std::vector<std::vector<float>> clicks;
    m_connections.push_back(m_input->mouseButtonDown.connect([&](int button, int x, int y, float nx, float ny) {
        clicks.push_back({float(button), float(x), float(y), nx, ny});
    }));
    window().injectMouseButton(1, platform::gfx::Window::Press::Down, 5, 5);
    m_input->update(STEP);
    ASSERT_EQ(clicks.size(), 1u);
    // The click reports the cursor's place (800, 10) and not the 5, 5 carried by the button
    // message, so clicks agree with the last move.
    EXPECT_EQ(clicks[0], (std::vector<float>{1.0f, 800.0f, 10.0f, 1.0f, 10.0f / 600.0f}));
    // Button 1 is the right one. Its state holds from the press until the release is processed by
    // a later update.
    EXPECT_EQ(m_input->getMouseState().right, 1);
    window().injectMouseButton(1, platform::gfx::Window::Press::Up, 5, 5);
    m_input->update(STEP);
    EXPECT_EQ(m_input->getMouseState().right, 0);
}

// Each turn of the wheel is passed on as it came, 120 a notch, with where the cursor stands.
TEST_F(InputSystemTest, TheWheelIsPassedOnWithTheCursorsPlace)
{
    start(800, 600, false);
    window().injectMouseMove(200, 150);
    m_input->update(STEP);
    std::vector<std::vector<float>> turns;
    m_connections.push_back(m_input->mouseWheel.connect([&](int turn, int x, int y, float nx, float ny) {
        turns.push_back({float(turn), float(x), float(y), nx, ny});
    }));
    window().injectMouseWheel(240);
    window().injectMouseWheel(-120);
    m_input->update(STEP);
    // Turns are not merged within a step, and their order is kept. The place is given in pixels
    // and as fractions: 200 / 800 and 150 / 600.
    EXPECT_EQ(turns, (std::vector<std::vector<float>>{{240.0f, 200.0f, 150.0f, 0.25f, 0.25f},
                                                      {-120.0f, 200.0f, 150.0f, 0.25f, 0.25f}}));
}

TEST_F(InputSystemTest, HeldKeyIsPressedOnceAndDownOnEveryRepeat)
{
    start(800, 600, false);
    std::vector<int> pressed, down, up, chars;
    m_connections.push_back(m_input->keyPressed.connect([&](int key) { pressed.push_back(key); }));
    m_connections.push_back(m_input->keyDown.connect([&](int key) { down.push_back(key); }));
    m_connections.push_back(m_input->keyUp.connect([&](int key) { up.push_back(key); }));
    m_connections.push_back(m_input->charTyped.connect([&](int code) { chars.push_back(code); }));

    // An up without a known down sends no keyUp, which is why the list must still be empty after
    // the first update.
    window().injectKeyUp('Q'); // never seen down: nothing
    window().injectKeyDown('A');
    window().injectKeyDown('A');
    window().injectKeyDown('A');
    window().injectCharacter('a');
    m_input->update(STEP);
    // keyPressed suits actions meant to happen once per press, while keyDown fires for the repeats
    // too. The system tells them apart by remembering which keys are held until their keyUp.
    EXPECT_EQ(pressed, std::vector<int>{'A'});
    EXPECT_EQ(down, (std::vector<int>{'A', 'A', 'A'}));
    EXPECT_TRUE(up.empty());
    EXPECT_EQ(chars, std::vector<int>{'a'});
    EXPECT_TRUE(m_input->isKeyDown('A'));

    window().injectKeyUp('A');
    m_input->update(STEP);
    EXPECT_EQ(up, std::vector<int>{'A'});
    EXPECT_FALSE(m_input->isKeyDown('A'));
}

TEST_F(InputSystemTest, DeadZoneZeroesEachAxisOnItsOwn)
{
    struct Case {
        float x, y, expectedX, expectedY;
    };
    // The limit of 0.2 itself still counts as deflection, and values that pass are left as they
    // are, without being stretched from zero. In the last case the stick as a whole is pushed far,
    // yet its x of 0.1 is dropped, since the axes are judged separately.
    for (const Case& test : {Case{0.19f, 0.2f, 0.0f, 0.2f}, Case{-0.19f, -0.2f, 0.0f, -0.2f}, Case{0.1f, 0.9f, 0.0f, 0.9f}}) {
        PadState state;
        state.leftX = state.rightX = test.x;
        state.leftY = state.rightY = test.y;
        InputSystem::applyDeadZone(state);
        EXPECT_EQ(state.leftX, test.expectedX);
        EXPECT_EQ(state.leftY, test.expectedY);
        EXPECT_EQ(state.rightX, test.expectedX);
        EXPECT_EQ(state.rightY, test.expectedY);
    }
}

TEST_F(InputSystemTest, PadButtonsComeFromStrokesAndTriggersFromTheState)
{
    padMachine::plug(1);
    start(800, 600, false);
    EXPECT_TRUE(m_input->isPadConnected(1));
    EXPECT_FALSE(m_input->isPadConnected(0));
    PadState state;
    // No update has run yet, so there is no state to hand out for this pad.
    EXPECT_FALSE(m_input->getPadState(0, state));

    // On the left stick 6554 / 32767 is just above 0.2 and passes, while 6226 / 32767 is about
    // 0.19 and is zeroed.
    padMachine::setReading(1, PadReading{padBit::A, 0, 0, 6554, 6226, 0, -32767});
    padMachine::queueStroke(1, {PadKey::A, strokeFlag::DOWN});
    // A repeated stroke must not give a second signal, so one event is expected for the two
    // strokes.
    padMachine::queueStroke(1, {PadKey::A, strokeFlag::DOWN | strokeFlag::REPEAT});
    m_input->update(STEP);
    EXPECT_EQ(m_padEvents, (std::vector<PadEvent>{{1, int(PadButton::A), true}}));
    // After an update the call succeeds for all four pads, plugged in or not. Use isPadConnected
    // to learn whether a pad is there.
    for (int pad = 0; pad < 4; ++pad)
        EXPECT_TRUE(m_input->getPadState(pad, state)) << pad;
    ASSERT_TRUE(m_input->getPadState(1, state));
    EXPECT_TRUE(state.isDown(PadButton::A));
    EXPECT_GT(state.leftX, 0.2f);
    EXPECT_EQ(state.leftY, 0.0f);
    EXPECT_EQ(state.rightY, -1.0f);

    // Triggers never come through the stroke queue, only from comparing the state.
    m_padEvents.clear();
    padMachine::queueStroke(1, {PadKey::LeftTrigger, strokeFlag::DOWN});
    // This reading also lacks the bit for A. No up stroke was queued, so the release of A seen
    // below comes from comparing states as well.
    padMachine::setReading(1, PadReading{0, 128, 0, 0, 0, 0, 0});
    m_input->update(STEP); // the trigger stroke ends this step's draining
    EXPECT_TRUE(m_padEvents.empty());
    m_input->update(STEP);
    EXPECT_EQ(m_padEvents, (std::vector<PadEvent>{{1, int(PadButton::A), false}, {1, int(PadButton::LeftTrigger), true}}));
}

TEST_F(InputSystemTest, UnpluggedPadIsFoundAgainWithinTheScanPeriod)
{
    padMachine::plug(2);
    start(800, 600, false);
    // Connected after start, so the pad's first appearance is not recorded and the lists hold only
    // what happens from here on.
    std::vector<int> connected, disconnected;
    m_connections.push_back(m_input->padConnected.connect([&](int pad) { connected.push_back(pad); }));
    m_connections.push_back(m_input->padDisconnected.connect([&](int pad) { disconnected.push_back(pad); }));
    m_input->update(STEP);

    padMachine::unplug(2);
    // The loss shows on the very next update, whereas a return is noticed only by the periodic
    // scan.
    m_input->update(STEP);
    EXPECT_EQ(disconnected, std::vector<int>{2});
    EXPECT_FALSE(m_input->isPadConnected(2));
    PadState state;
    EXPECT_FALSE(m_input->getPadState(2, state));
    m_input->update(STEP);
    // The state call fails in the step that lost the pad and succeeds again one step later,
    // although the pad is still unplugged.
    EXPECT_TRUE(m_input->getPadState(2, state));

    padMachine::plug(2);
    int steps = 0;
    // The limit of 200 steps, 3.2 seconds, ends the loop if the pad is never found. The bound
    // below is stricter: 2 seconds plus one step, or 126 steps.
    while (connected.empty() && steps < 200) {
        m_input->update(STEP);
        ++steps;
    }
    EXPECT_EQ(connected, std::vector<int>{2});
    EXPECT_LE(static_cast<float>(steps) * STEP, 2.0f + STEP);
    EXPECT_TRUE(m_input->isPadConnected(2));
}

TEST_F(InputSystemTest, VibrationIsClampedAndFollowsTheRumbleSetting)
{
    padMachine::plug(0);
    start(800, 600, false);
    const int stops = padMachine::motors(0).commands;
    // Starting up sends the pad one command of its own. The later counts are taken relative to it.
    EXPECT_EQ(stops, 1);

    // Strengths are held between 0 and 1, so 1.5 gives the full 65535 and -1 gives 0. In between
    // the result is cut, not rounded: 0.5 x 65535 = 32767.5 becomes 32767.
    m_input->setPadVibration(0, 1.5f, -1.0f);
    EXPECT_EQ(padMachine::motors(0).left, 65535);
    EXPECT_EQ(padMachine::motors(0).right, 0);
    m_input->setPadVibration(0, 0.5f, 0.25f);
    EXPECT_EQ(padMachine::motors(0).left, 32767);
    EXPECT_EQ(padMachine::motors(0).right, 16383);

    m_input->setRumbleEnabled(false);
    m_input->setPadVibration(0, 1.0f, 1.0f);
    // The two calls made before the setting was switched off account for both extra commands.
    // Neither the switch nor the request after it reached the motors.
    EXPECT_EQ(padMachine::motors(0).commands, stops + 2);

    // Leaving stops the motors whatever the setting.
    m_input.reset();
    EXPECT_EQ(padMachine::motors(0).left, 0);
    EXPECT_EQ(padMachine::motors(0).commands, stops + 3);
}
