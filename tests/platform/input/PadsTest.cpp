#include "platform/input/PadMachine.h"
#include "platform/input/Pads.h"

#include <gtest/gtest.h>

using namespace platform::input;

namespace {

class PadsTest : public ::testing::Test {
protected:
    void TearDown() override { padMachine::reset(); }
};

} // namespace

TEST_F(PadsTest, OnlyPluggedPadsAnswer)
{
    PadReading reading;
    PadStroke stroke;
    for (const std::int32_t pad : {0, 3}) {
        EXPECT_EQ(readPad(pad, reading), PadResult::NotConnected);
        EXPECT_EQ(readPadStroke(pad, stroke), PadResult::NotConnected);
        EXPECT_EQ(setPadMotors(pad, 1, 1), PadResult::NotConnected);
    }
    for (const std::int32_t pad : {-1, 4})
        EXPECT_EQ(readPad(pad, reading), PadResult::BadPad);

    padMachine::plug(2);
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
    EXPECT_EQ(padMachine::motors(0).commands, 1);
}
