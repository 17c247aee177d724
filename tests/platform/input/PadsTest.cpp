/*
 * Checks the free pad functions first against a simulated pad machine, then with a driver
 * installed in its place. The fixture holds the scoped machine for each test, and the tests plug
 * pads, set readings and queue strokes on it before reading them back through the public calls.
 * The last test swaps in a driver that logs its calls, so the log and the machine's own state
 * together show which of the two a call reached.
 */
#include "support/ScopedPadMachine.h"

#include "platform/input/PadDriver.h"
#include "platform/input/PadDriverScope.h"
#include "platform/input/PadMachine.h"
#include "platform/input/Pads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform::input;

namespace {

class PadsTest : public ::testing::Test {
protected:
    testsupport::ScopedPadMachine m_pads;
};

} // namespace

TEST_F(PadsTest, OnlyPluggedPadsAnswer)
{
    PadReading reading;
    PadStroke stroke;
    // 0 and 3 are the ends of the valid range, so an unplugged pad there gives NotConnected, while
    // -1 and 4 just outside it give BadPad.
    for (const std::int32_t pad : {0, 3}) {
        EXPECT_EQ(readPad(pad, reading), PadResult::NotConnected);
        EXPECT_EQ(readPadStroke(pad, stroke), PadResult::NotConnected);
        EXPECT_EQ(setPadMotors(pad, 1, 1), PadResult::NotConnected);
    }
    for (const std::int32_t pad : {-1, 4})
        EXPECT_EQ(readPad(pad, reading), PadResult::BadPad);

    padMachine::plug(2);
    // The stick values are the two extremes of a signed 16-bit axis, so a narrowed or negated
    // value would show up in leftX.
    padMachine::setReading(2, PadReading{padBit::A, 255, 0, -32768, 32767, 0, 0});
    ASSERT_EQ(readPad(2, reading), PadResult::Ok);
    EXPECT_EQ(reading.buttons, padBit::A);
    EXPECT_EQ(reading.leftX, -32768);

    padMachine::unplug(2);
    EXPECT_EQ(readPad(2, reading), PadResult::NotConnected);
}

TEST_F(PadsTest, StrokesDrainInOrderThenTheQueueIsEmpty)
{
    padMachine::plug(0);
    padMachine::queueStroke(0, {PadKey::B, strokeFlag::DOWN});
    padMachine::queueStroke(0, {PadKey::B, strokeFlag::UP});
    PadStroke stroke;
    ASSERT_EQ(readPadStroke(0, stroke), PadResult::Ok);
    EXPECT_EQ(stroke.flags, strokeFlag::DOWN);
    ASSERT_EQ(readPadStroke(0, stroke), PadResult::Ok);
    EXPECT_EQ(stroke.flags, strokeFlag::UP);
    EXPECT_EQ(readPadStroke(0, stroke), PadResult::Empty);

    EXPECT_EQ(setPadMotors(0, 65535, 0), PadResult::Ok);
    EXPECT_EQ(padMachine::motors(0).left, 65535);
    // The count tells one command from none, which the speeds alone could not do for a command of
    // zeros.
    EXPECT_EQ(padMachine::motors(0).commands, 1);
}

namespace {

// A driver with one pad that records what reaches it.
class RecordingDriver : public PadDriver {
public:
    void enable(bool enabled) override { calls.push_back(enabled ? "enable" : "disable"); }
    void poll() override { calls.push_back("poll"); }
    PadResult read(std::int32_t pad, PadReading& reading) override
    {
        calls.push_back("read " + std::to_string(pad));
        // Filled in even for a pad that then answers NotConnected, so callers must go by the
        // result and not by the reading.
        reading = PadReading{padBit::X};
        return pad == 0 ? PadResult::Ok : PadResult::NotConnected;
    }
    PadResult readStroke(std::int32_t pad, PadStroke&) override
    {
        calls.push_back("stroke " + std::to_string(pad));
        return PadResult::Empty;
    }
    PadResult setMotors(std::int32_t pad, std::uint16_t left, std::uint16_t right) override
    {
        calls.push_back("motors " + std::to_string(pad) + " " + std::to_string(left) + " " + std::to_string(right));
        return PadResult::Ok;
    }

    std::vector<std::string> calls;
};

} // namespace

TEST_F(PadsTest, AnInstalledDriverTakesEveryCallUntilItsScopeEnds)
{
    padMachine::plug(1);
    RecordingDriver driver;
    PadReading reading;
    PadStroke stroke;
    {
        // The inner block matters: the driver is in place only until this scope is destroyed, and
        // the checks after it rely on that.
        const PadDriverScope scope(driver);
        enablePads(false);
        pollPads();
        ASSERT_EQ(readPad(0, reading), PadResult::Ok);
        EXPECT_EQ(reading.buttons, padBit::X);
        EXPECT_EQ(readPad(1, reading), PadResult::NotConnected); // the headless pad is not asked
        EXPECT_EQ(readPadStroke(0, stroke), PadResult::Empty);
        EXPECT_EQ(setPadMotors(0, 7, 9), PadResult::Ok);
    }
    EXPECT_EQ(driver.calls, (std::vector<std::string>{"disable", "poll", "read 0", "read 1", "stroke 0", "motors 0 7 9"}));
    // The disable call went to the driver alone, so the machine is still enabled and its pad 0 has
    // had no motor command.
    EXPECT_TRUE(padMachine::isEnabled());
    EXPECT_EQ(padMachine::motors(0).commands, 0);

    // Back on the headless machine.
    pollPads();
    EXPECT_EQ(readPad(1, reading), PadResult::Ok);
    EXPECT_EQ(readPad(0, reading), PadResult::NotConnected);
    // Still the six calls made inside the scope: the later poll and reads added none.
    EXPECT_EQ(driver.calls.size(), 6u);
}
