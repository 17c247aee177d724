#include "support/ScopedHeadlessMachine.h"
#include "support/LogCapture.h"

#include "engine/app/Application.h"
#include "engine/media/InputSystem.h"
#include "engine/core/Log.h"
#include "engine/media/MusicSystem.h"
#include "engine/media/SoundSystem.h"
#include "engine/graphics/RenderMode.h"
#include "engine/graphics/RenderSystem.h"
#include "platform/audio/EventSystem.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/gfx/Framework.h"
#include "platform/gfx/HeadlessMachine.h"
#include "platform/gfx/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace tamsic;
using namespace tamsic::app;
using namespace tamsic::media;

namespace {

// A game that counts what the loop asks of it, on a clock the test moves by hand.
class CountingGame : public Application {
public:
    CountingGame()
    {
        setClock([this] { return m_now; });
    }

    bool onInitialize() override
    {
        graphics::RenderMode mode;
        mode.width = 800;
        mode.height = 600;
        return createGraphicsSystem(mode) && createInputSystem() && createSoundSystem(SoundMode::Enabled);
    }

    void preUpdate() override { ++m_preUpdates; }

    void update(float dt) override
    {
        ++m_steps;
        EXPECT_EQ(dt, 0.016f);
        getSoundSystem()->update(dt);
        getInputSystem()->update(dt);
        if (m_steps > 10000 || m_steps == m_quitAtStep)
            quit(); // a runaway loop ends the test instead of hanging it
    }

    void render(float elapsedSeconds, float factor) override
    {
        ++m_frames;
        m_lastElapsedSeconds = elapsedSeconds;
        m_lastFactor = factor;
        m_now += m_advancePerFrame;
        if (m_onFrame)
            m_onFrame();
    }

    // One pass after the clock moved on by the given milliseconds; returns the steps it ran.
    int pass(std::int32_t milliseconds)
    {
        m_now += static_cast<std::uint32_t>(milliseconds);
        const int before = m_steps;
        runPass();
        return m_steps - before;
    }

    using Application::runPass;

    std::uint32_t m_now = 1000;
    std::uint32_t m_advancePerFrame = 0;
    std::function<void()> m_onFrame;
    int m_quitAtStep = -1;
    int m_preUpdates = 0;
    int m_steps = 0;
    int m_frames = 0;
    float m_lastElapsedSeconds = -1.0f;
    float m_lastFactor = -1.0f;
};

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_game.initialize());
        m_game.resetFrameTimer();
    }

    bool masterPaused()
    {
        std::shared_ptr<platform::audio::EventCategory> master;
        EXPECT_EQ(m_game.getSoundSystem()->getEventSystem()->getCategory("master", master), platform::audio::Result::Ok);
        return master->isPaused();
    }
    bool musicPaused() { return m_game.getMusicSystem()->getMusicPlayer()->isPaused(); }

    testsupport::ScopedHeadlessMachine m_headless;
    CountingGame m_game;
};

} // namespace

TEST_F(ApplicationTest, BankedTimeRunsWholeStepsAndInterpolatesTheRest)
{
    struct Case {
        std::int32_t elapsed;
        int steps;
        std::int32_t left;
        float factor;
    };
    const std::vector<Case> cases = {
        {15, 0, 15, 0.9375f}, // 15 banked: no step yet
        {1, 1, 0, 0.0f},      // 16 banked: one step, nothing left
        {47, 2, 15, 0.9375f},
        {985, 40, 360, 1.0f}, // 1000 banked after a stall: at most 40 steps, the rest stays banked
        {0, 22, 8, 0.5f},                      // the next pass goes on catching up
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.elapsed);
        EXPECT_EQ(m_game.pass(test.elapsed), test.steps);
        EXPECT_EQ(m_game.getBankedMilliseconds(), test.left);
        EXPECT_EQ(m_game.getInterpolationFactor(), test.factor);
        EXPECT_EQ(m_game.m_lastFactor, test.factor);
    }
    EXPECT_EQ(m_game.m_preUpdates, m_game.m_steps);
    EXPECT_FLOAT_EQ(m_game.m_lastElapsedSeconds, 0.0f);
}

TEST_F(ApplicationTest, AClockGoingBackwardsCountsNothing)
{
    m_game.pass(10);
    EXPECT_EQ(m_game.pass(-5), 0);
    EXPECT_EQ(m_game.getLastElapsed(), 0);
    EXPECT_EQ(m_game.getBankedMilliseconds(), 10);
    EXPECT_EQ(m_game.pass(6), 1); // measured from the earlier reading, not the lost 5 ms
}

TEST_F(ApplicationTest, ResetFrameTimerDropsTheTimeOfALongLoad)
{
    m_game.pass(15);
    m_game.m_now += 5000;
    m_game.resetFrameTimer();
    EXPECT_EQ(m_game.pass(0), 0);
    EXPECT_EQ(m_game.getBankedMilliseconds(), 0);
}

TEST_F(ApplicationTest, WithoutRenderingTheGameStepsSilentlyAndResumesLater)
{
    platform::gfx::Framework& framework = m_game.getRenderSystem()->getFramework();
    const auto minimised = [&](std::uint64_t flag) {
        framework.getWindow()->postMessage(
            platform::gfx::WindowMessage{platform::gfx::MessageType::Minimize, flag, 0});
    };
    struct Case {
        const char* what;
        std::function<void()> stop;
        std::function<void()> resume;
    };
    const Case cases[] = {
        {"a lost device", [&] { framework.loseDevice(); }, [&] { framework.restoreDevice(); }},
        // The step's input pumps the window's messages.
        {"a minimised window", [&] { minimised(1); }, [&] { minimised(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_game.pass(16);
        const int frames = m_game.m_frames;
        EXPECT_FALSE(masterPaused());

        c.stop();
        EXPECT_EQ(m_game.pass(32), 2);
        EXPECT_EQ(m_game.pass(32), 2);
        EXPECT_EQ(m_game.m_frames, frames);
        EXPECT_TRUE(masterPaused());
        EXPECT_TRUE(musicPaused());

        c.resume();
        for (int attempt = 0; attempt < 5 && m_game.m_frames == frames; ++attempt)
            m_game.pass(16);
        EXPECT_EQ(m_game.m_frames, frames + 1);
        EXPECT_FALSE(masterPaused());
        EXPECT_FALSE(musicPaused());
    }
}

TEST_F(ApplicationTest, FramesPerSecondRollsOverOnlyPastOneSecond)
{
    for (int frame = 0; frame < 10; ++frame)
        m_game.pass(100);
    EXPECT_EQ(m_game.getFramesPerSecond(), 0); // exactly 1000 ms summed
    m_game.pass(100);
    EXPECT_EQ(m_game.getFramesPerSecond(), 11);
}

TEST_F(ApplicationTest, WindowCloseEndsTheLoopAfterThatFrame)
{
    std::size_t quitting = 0;
    {
        testsupport::LogCapture log;
        m_game.m_advancePerFrame = 16;
        m_game.getRenderSystem()->getWindowHandle()->injectClose();
        m_game.run();
        quitting = log.count(util::LogLevel::Info, L"Quitting application...");
    }

    // The pass whose step pumped the close message still finishes its frame; then the loop ends.
    EXPECT_EQ(m_game.m_steps, 1);
    EXPECT_EQ(m_game.getPassCount(), 2);
    EXPECT_FALSE(m_game.isRunning());
    m_game.quit();
    EXPECT_EQ(quitting, 1u);
}

namespace {

struct LoopCase {
    std::vector<std::uint32_t> frameMilliseconds; // the last one repeats
    std::vector<std::uint32_t> waits;
    std::vector<int> stepsPerPass;
};

// Runs the loop to its seventh step with frames as long as the case says.
void runLoop(const LoopCase& test)
{
    CountingGame game;
    ASSERT_TRUE(game.initialize());
    std::vector<std::uint32_t> waits;
    std::vector<int> stepsPerPass;
    int stepsBefore = 0;
    game.setClock([&game] { return game.m_now; },
        [&](std::uint32_t milliseconds) {
            waits.push_back(milliseconds);
            game.m_now += milliseconds;
        });
    game.m_advancePerFrame = test.frameMilliseconds.front();
    // Each frame notes the steps its pass ran and sets how long the next frame takes.
    game.m_onFrame = [&] {
        stepsPerPass.push_back(game.m_steps - stepsBefore);
        stepsBefore = game.m_steps;
        game.m_advancePerFrame = test.frameMilliseconds[std::min(stepsPerPass.size(), test.frameMilliseconds.size() - 1)];
    };
    game.m_quitAtStep = 7;
    game.resetFrameTimer();
    game.run();
    EXPECT_EQ(waits, test.waits);
    EXPECT_EQ(stepsPerPass, test.stepsPerPass);
    EXPECT_LT(game.getBankedMilliseconds(), Application::STEP_MILLISECONDS);
}

} // namespace

// The loop gives the processor up between steps: after each pass it waits until the next step is due,
// on the clock's own time, and a pass that fell behind catches up without waiting.
TEST(ApplicationLoopTest, TheLoopWaitsForTheNextStepAndCatchesUpWithoutWaitingWhenBehind)
{
    const std::vector<LoopCase> cases = {
        // Quick frames: the rest of each step is waited, and each pass finds one step due.
        {{5}, {11, 11, 11, 11, 11, 11, 11}, {0, 1, 1, 1, 1, 1, 1, 1}},
        // Frames slower than a step: never a wait, and the steps keep up with the clock.
        {{40}, {}, {0, 2, 3, 2}},
        // One slow frame: caught up without waiting, then the waits come back, shortened by what was banked.
        {{5, 60, 5}, {11, 10, 11}, {0, 1, 3, 1, 1, 1}},
    };
    for (const LoopCase& test : cases) {
        SCOPED_TRACE(test.frameMilliseconds.size());
        const testsupport::ScopedHeadlessMachine machine;
        runLoop(test);
    }
}

namespace {

class BrokenScreenGame : public CountingGame {
public:
    bool onInitialize() override
    {
        graphics::RenderMode mode;
        mode.width = 800;
        mode.height = 600;
        return createGraphicsSystem(mode);
    }
};

} // namespace

TEST(ApplicationStartTest, AFailedGraphicsStartEndsStartUpWithTheReason)
{
    const testsupport::ScopedHeadlessMachine machine;
    machine->failInit = true;
    std::size_t reasons = 0;
    {
        BrokenScreenGame game;
        testsupport::LogCapture log;
        EXPECT_FALSE(game.initialize());
        EXPECT_EQ(game.getRenderSystem(), nullptr);
        reasons = log.count(util::LogLevel::Fatal,
            L"Could not initialize graphics system: Could not initialize Direct3D rendering system!");
    }
    EXPECT_EQ(reasons, 1u);
}
