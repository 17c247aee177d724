/*
 * Drives SdlPads with virtual controllers and checks what its calls answer. A test presses, moves
 * or unplugs a VirtualPad, calls poll() so that SdlPads takes the change in, and then looks at
 * readings and strokes; the motor calls show on the controller without a poll. The fixture's
 * settings route the clock and the warnings back to its own fields, so time moves only when a test
 * adds to it and a failure to open can be compared as text.
 */
#include "platform/sdlinput/SdlPads.h"

#include "support/VirtualPad.h"

#include <gtest/gtest.h>

#include <csignal>

#include <memory>
#include <string>
#include <vector>

using namespace platform::input;
using platform::sdlinput::SdlPads;
using platform::sdlinput::SdlPadSettings;
using testsupport::VirtualPad;

namespace {

// The pads over SDL's virtual game controllers, with a clock the test moves and the warnings kept.
class SdlPadsTest : public ::testing::Test {
protected:
    SdlPadSettings settings()
    {
        SdlPadSettings result;
        result.repeat = StrokeRepeat{400, 100};
        result.clock = [this] { return m_now; };
        result.warn = [this](const std::string& line) { m_warnings.push_back(line); };
        return result;
    }

    // Called by the test and not by a SetUp, so that controllers can be plugged in first or the
    // pads built from changed settings instead.
    void start() { m_pads = std::make_unique<SdlPads>(settings()); }

    // Any result but Ok counts as not connected, so tests that tell NotConnected from BadPad call
    // the pads directly.
    bool connected(std::int32_t pad)
    {
        PadReading reading;
        return m_pads->read(pad, reading) == PadResult::Ok;
    }

    PadReading reading(std::int32_t pad)
    {
        PadReading result;
        EXPECT_EQ(m_pads->read(pad, result), PadResult::Ok);
        return result;
    }

    // Takes strokes off the queue until readStroke stops answering Ok, so a second call returns
    // only what later polls added. An empty result does not tell an empty queue from a pad that is
    // not connected.
    std::vector<std::pair<PadKey, std::uint16_t>> strokes(std::int32_t pad)
    {
        std::vector<std::pair<PadKey, std::uint16_t>> result;
        PadStroke stroke;
        while (m_pads->readStroke(pad, stroke) == PadResult::Ok)
            result.emplace_back(stroke.key, stroke.flags);
        return result;
    }

    std::uint64_t m_now = 1000;
    std::vector<std::string> m_warnings;
    // Declared last and so destroyed first, while the clock and the warning list that its
    // callbacks reach through the fixture still exist.
    std::unique_ptr<SdlPads> m_pads;
};

} // namespace

TEST_F(SdlPadsTest, ControllersTakeTheLowestFreePadAndFreeItWhenPulledOut)
{
    auto first = std::make_unique<VirtualPad>("first");
    start();
    ASSERT_TRUE(m_pads->isStarted());
    EXPECT_TRUE(connected(0)); // plugged in before the pads started
    EXPECT_FALSE(connected(1));

    // With "first" on pad 0 these make five controllers for four pads: more[0] to more[2] get pads
    // 1 to 3 and more[3] waits. The buttons pressed below show which controller sits on which pad.
    std::vector<std::unique_ptr<VirtualPad>> more;
    for (int i = 0; i < 4; ++i)
        more.push_back(std::make_unique<VirtualPad>());
    EXPECT_FALSE(connected(1)); // nothing changes between polls
    m_pads->poll();
    for (std::int32_t pad = 0; pad < PAD_COUNT; ++pad)
        EXPECT_TRUE(connected(pad)) << pad;

    // Pad 0 pulled out: it reads as not connected, the others keep their pads, and the fifth
    // controller, which had to wait, takes the free one.
    more[0]->press(SDL_CONTROLLER_BUTTON_B);
    first->unplug();
    m_pads->poll();
    // The one poll has both freed pad 0 and given it to more[3], so it reads as connected here; B
    // on pad 1 shows that more[0] did not move.
    EXPECT_TRUE(connected(0));
    EXPECT_EQ(reading(1).buttons, padBit::B);
    more[3]->press(SDL_CONTROLLER_BUTTON_Y);
    m_pads->poll();
    EXPECT_EQ(reading(0).buttons, padBit::Y);

    more[2]->unplug();
    m_pads->poll();
    // No controller is waiting this time, so pad 3 stays free.
    EXPECT_FALSE(connected(3));
    PadStroke stroke;
    EXPECT_EQ(m_pads->readStroke(3, stroke), PadResult::NotConnected);
    EXPECT_EQ(m_pads->setMotors(3, 1, 1), PadResult::NotConnected);
    PadReading outside;
    EXPECT_EQ(m_pads->read(-1, outside), PadResult::BadPad);
    EXPECT_EQ(m_pads->read(PAD_COUNT, outside), PadResult::BadPad);
    EXPECT_TRUE(m_warnings.empty());
}

TEST_F(SdlPadsTest, ButtonsTriggersAndSticksReadAsThePadsReportThem)
{
    VirtualPad pad;
    start();
    const struct {
        SDL_GameControllerButton button;
        std::uint16_t bit;
    } buttons[] = {
        {SDL_CONTROLLER_BUTTON_A, padBit::A},
        {SDL_CONTROLLER_BUTTON_B, padBit::B},
        {SDL_CONTROLLER_BUTTON_X, padBit::X},
        {SDL_CONTROLLER_BUTTON_Y, padBit::Y},
        {SDL_CONTROLLER_BUTTON_BACK, padBit::BACK},
        {SDL_CONTROLLER_BUTTON_START, padBit::START},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, padBit::LEFT_THUMB},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, padBit::RIGHT_THUMB},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, padBit::LEFT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, padBit::RIGHT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, padBit::DPAD_UP},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, padBit::DPAD_DOWN},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, padBit::DPAD_LEFT},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, padBit::DPAD_RIGHT},
        {SDL_CONTROLLER_BUTTON_GUIDE, 0},
    };
    // Each button is pressed alone and released before the next, so the whole button word must
    // equal its one bit. The guide button has no bit and must leave the word at 0.
    for (const auto& test : buttons) {
        SCOPED_TRACE(test.button);
        pad.press(test.button);
        m_pads->poll();
        EXPECT_EQ(reading(0).buttons, test.bit);
        pad.release(test.button);
        m_pads->poll();
        EXPECT_EQ(reading(0).buttons, 0);
    }

    // SDL's vertical axes grow downwards: the pads' grow upwards, and full down turns to full up.
    const struct {
        SDL_GameControllerAxis axis;
        Sint16 value;
        // After the first field come the left and right trigger, then left x, left y, right x and
        // right y. Turning -32768 round would give 32768, which a signed 16-bit value cannot hold,
        // so 32767 is expected. A trigger axis runs from -32768 to 32767, so 0 is half way and
        // reads as 127 of 255.
        PadReading expected;
    } axes[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, -32768, {0, 0, 0, -32768, 0, 0, 0}},
        {SDL_CONTROLLER_AXIS_LEFTY, -32768, {0, 0, 0, 0, 32767, 0, 0}},
        {SDL_CONTROLLER_AXIS_LEFTY, 32767, {0, 0, 0, 0, -32767, 0, 0}},
        {SDL_CONTROLLER_AXIS_RIGHTX, 12000, {0, 0, 0, 0, 0, 12000, 0}},
        {SDL_CONTROLLER_AXIS_RIGHTY, 12000, {0, 0, 0, 0, 0, 0, -12000}},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, {0, 255, 0, 0, 0, 0, 0}},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0, {0, 0, 127, 0, 0, 0, 0}},
    };
    for (const auto& test : axes) {
        SCOPED_TRACE(std::to_string(test.axis) + " at " + std::to_string(test.value));
        pad.setAxis(test.axis, test.value);
        m_pads->poll();
        EXPECT_EQ(reading(0), test.expected);
        // A trigger rests at the axis minimum and a stick at 0. Setting a trigger back to 0 would
        // leave it half pulled and spoil the rows after it.
        const bool trigger = test.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || test.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
        pad.setAxis(test.axis, trigger ? SDL_JOYSTICK_AXIS_MIN : 0);
    }
    m_pads->poll();
    EXPECT_EQ(reading(0), PadReading{});

    // A disabled interface reads still pads and queues nothing.
    pad.press(SDL_CONTROLLER_BUTTON_A);
    m_pads->enable(false);
    m_pads->poll();
    EXPECT_EQ(reading(0), PadReading{});
    // The strokes of the presses above were never read, so this also expects none of them to come
    // out while disabled.
    EXPECT_TRUE(strokes(0).empty());
    // A has been held all along, so it must show again without a new press.
    m_pads->enable(true);
    m_pads->poll();
    EXPECT_EQ(reading(0).buttons, padBit::A);
}

TEST_F(SdlPadsTest, StrokesComeFromTheReadingsAndHeldButtonsRepeat)
{
    VirtualPad pad;
    start();
    constexpr std::uint16_t DOWN = strokeFlag::DOWN;
    constexpr std::uint16_t UP = strokeFlag::UP;
    // A repeat carries the DOWN flag as well, so it is compared with both bits set.
    constexpr std::uint16_t REPEAT = strokeFlag::DOWN | strokeFlag::REPEAT;
    using Strokes = std::vector<std::pair<PadKey, std::uint16_t>>;

    pad.press(SDL_CONTROLLER_BUTTON_A);
    pad.setAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    m_pads->poll();
    EXPECT_EQ(strokes(0), (Strokes{{PadKey::A, DOWN}, {PadKey::RightTrigger, DOWN}}));
    // One short of the 400 set as the first delay: nothing may repeat yet.
    m_now += 399;
    m_pads->poll();
    EXPECT_TRUE(strokes(0).empty());
    // At 1400 A has been held for exactly 400 and repeats. The trigger is let go before the same
    // poll, so it gives UP and no repeat.
    m_now += 1;
    pad.setAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_JOYSTICK_AXIS_MIN);
    m_pads->poll();
    EXPECT_EQ(strokes(0), (Strokes{{PadKey::A, REPEAT}, {PadKey::RightTrigger, UP}}));
    // A further 100, the second StrokeRepeat value, passes, but A is released before the poll and
    // must give a single UP with no last repeat.
    m_now += 100;
    pad.release(SDL_CONTROLLER_BUTTON_A);
    pad.setAxis(SDL_CONTROLLER_AXIS_LEFTY, -32768); // pushed up
    m_pads->poll();
    EXPECT_EQ(strokes(0), (Strokes{{PadKey::A, UP}, {PadKey::LeftStickUp, DOWN}}));

    // Pulled out with strokes waiting: they go with it.
    pad.press(SDL_CONTROLLER_BUTTON_B);
    // This poll queues the stroke of B and the next one sees the unplugging; with one poll for
    // both, no stroke would be waiting.
    m_pads->poll();
    pad.unplug();
    m_pads->poll();
    PadStroke stroke;
    EXPECT_EQ(m_pads->readStroke(0, stroke), PadResult::NotConnected);
}

TEST_F(SdlPadsTest, TheMotorsAreTheControllersRumbleStoppedWhenDisabledAndAtTheEnd)
{
    VirtualPad pad;
    start();
    using Rumble = VirtualPad::Rumble;
    ASSERT_EQ(m_pads->setMotors(0, 65535, 1000), PadResult::Ok);
    EXPECT_EQ(pad.lastRumble(), (Rumble{65535, 1000}));

    ASSERT_EQ(m_pads->setMotors(0, 0, 20000), PadResult::Ok);
    EXPECT_EQ(pad.lastRumble(), (Rumble{0, 20000}));
    // Both motors are set again so that the stop on disabling and the return on enabling show as
    // changes.
    ASSERT_EQ(m_pads->setMotors(0, 65535, 1000), PadResult::Ok);

    m_pads->enable(false);
    EXPECT_EQ(pad.lastRumble(), (Rumble{0, 0}));
    m_pads->enable(true);
    // The speeds come back without a new setMotors call, so they have to be remembered while the
    // pads are disabled.
    EXPECT_EQ(pad.lastRumble(), (Rumble{65535, 1000}));

    // Left rumbling when the pads go: stopped.
    m_pads.reset();
    // The pads are released by hand above because the fixture would do so only after the local pad
    // is gone, when its rumble could no longer be read.
    EXPECT_EQ(pad.lastRumble(), (Rumble{0, 0}));
}

TEST_F(SdlPadsTest, AControllerThatFailsToOpenIsOneWarningAndTheOthersPlay)
{
    VirtualPad refused("Broken pad");
    VirtualPad working("Working pad");
    SdlPadSettings failing = settings();
    int attempts = 0;
    // Refuses one controller by its name and opens the others through SDL. The error text set here
    // must turn up at the end of the warning.
    failing.openController = [&](int device) -> SDL_GameController* {
        if (std::string(SDL_JoystickNameForIndex(device)) == "Broken pad") {
            ++attempts;
            SDL_SetError("the device answered nothing");
            return nullptr;
        }
        return SDL_GameControllerOpen(device);
    };
    m_pads = std::make_unique<SdlPads>(failing);
    // Ten polls must still make one attempt and one warning: a refused controller is not tried
    // again while it stays plugged in.
    for (int step = 0; step < 10; ++step)
        m_pads->poll();
    ASSERT_EQ(m_warnings.size(), 1u);
    EXPECT_EQ(m_warnings[0], "Could not open game controller \"Broken pad\": the device answered nothing");
    EXPECT_EQ(attempts, 1);
    working.press(SDL_CONTROLLER_BUTTON_X);
    m_pads->poll();
    // The refused controller was plugged in first but holds no pad, so the working one gets pad 0.
    EXPECT_EQ(reading(0).buttons, padBit::X);
    EXPECT_FALSE(connected(1));

    // Plugged in again, it is tried again.
    refused.unplug();
    // Polled before the next controller of that name appears, so that the removal is taken in on
    // its own.
    m_pads->poll();
    VirtualPad again("Broken pad");
    m_pads->poll();
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(m_warnings.size(), 2u);
}

TEST_F(SdlPadsTest, TheProcesssSignalsAreLeftAsTheyAre)
{
    struct sigaction before {};
    // With a null new action sigaction only reads the current one. SDL can put its own handlers on
    // SIGINT and SIGTERM when it starts, which would keep them from ending the process in the
    // default way.
    ASSERT_EQ(sigaction(SIGINT, nullptr, &before), 0);
    ASSERT_EQ(before.sa_handler, SIG_DFL);
    start();
    struct sigaction during {};
    ASSERT_EQ(sigaction(SIGINT, nullptr, &during), 0);
    EXPECT_EQ(during.sa_handler, SIG_DFL);
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &during), 0);
    EXPECT_EQ(during.sa_handler, SIG_DFL);
}
