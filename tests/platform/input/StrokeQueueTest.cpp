/*
 * Feeds pad readings with made-up times in milliseconds to a stroke queue and checks the key
 * strokes that come out. Each call to follow compares a reading with the keys already held and may
 * queue down, repeat or up strokes, which the tests then pop in order. Since time is an argument,
 * the tests need no waiting and can probe the last moment before a repeat is due.
 */
#include "platform/input/StrokeQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform::input;

namespace {

struct Stroke {
    PadKey key;
    std::uint16_t flags;
    bool operator==(const Stroke&) const = default;
};

// Pops until the queue reports it is empty, so each check sees only the strokes queued since the
// previous drain.
std::vector<Stroke> drain(StrokeQueue& queue)
{
    std::vector<Stroke> strokes;
    PadStroke stroke;
    while (queue.pop(stroke))
        strokes.push_back({stroke.key, stroke.flags});
    return strokes;
}

constexpr std::uint16_t DOWN = strokeFlag::DOWN;
constexpr std::uint16_t UP = strokeFlag::UP;
// A repeat carries the down flag too, so code that tests only for DOWN also sees repeats.
constexpr std::uint16_t REPEAT = strokeFlag::DOWN | strokeFlag::REPEAT;

} // namespace

// Every key a reading can hold down, with what lies just short of it and what reaches it.
TEST(StrokeQueue, EachKeyGoesDownAndUpWithItsReading)
{
    // The thresholds are exclusive: a trigger at 30 is still up and at 31 is down, and a stick at
    // 16384 is still centred while 16385 counts, with the same limit on the negative side.
    const struct {
        const char* name;
        PadReading below;
        PadReading pressed;
        PadKey key;
    } cases[] = {
        {"A", {}, {padBit::A}, PadKey::A},
        {"Y", {}, {padBit::Y}, PadKey::Y},
        {"left shoulder", {}, {padBit::LEFT_SHOULDER}, PadKey::LeftShoulder},
        {"d-pad left", {}, {padBit::DPAD_LEFT}, PadKey::DPadLeft},
        {"start", {}, {padBit::START}, PadKey::Start},
        {"right thumb", {}, {padBit::RIGHT_THUMB}, PadKey::RightThumb},
        {"left trigger", {0, 30}, {0, 31}, PadKey::LeftTrigger},
        {"right trigger", {0, 0, 30}, {0, 0, 255}, PadKey::RightTrigger},
        {"left stick up", {0, 0, 0, 0, 16384}, {0, 0, 0, 0, 16385}, PadKey::LeftStickUp},
        {"left stick down", {0, 0, 0, 0, -16384}, {0, 0, 0, 0, -32768}, PadKey::LeftStickDown},
        {"right stick up", {0, 0, 0, 0, 0, 0, 16384}, {0, 0, 0, 0, 0, 0, 32767}, PadKey::RightStickUp},
        {"right stick down", {0, 0, 0, 0, 0, 0, -16384}, {0, 0, 0, 0, 0, 0, -16385}, PadKey::RightStickDown},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        StrokeQueue queue;
        queue.follow(test.below, 0);
        EXPECT_TRUE(drain(queue).empty());
        // The second identical reading comes only 10 later, too soon for a repeat, so holding the
        // key adds nothing between its down and up strokes.
        queue.follow(test.pressed, 10);
        queue.follow(test.pressed, 20);
        queue.follow(test.below, 30);
        EXPECT_EQ(drain(queue), (std::vector<Stroke>{{test.key, DOWN}, {test.key, UP}}));
    }
}

TEST(StrokeQueue, AHeldKeyRepeatsAfterTheDelayThenEveryInterval)
{
    // First repeat 400 after the press, then one per 100: pressed at 1000, the key is silent at
    // 1399, repeats at 1400 and is next due at 1500.
    StrokeQueue queue(StrokeRepeat{400, 100});
    const PadReading held{padBit::B | padBit::DPAD_DOWN};
    queue.follow(held, 1000);
    EXPECT_EQ(drain(queue), (std::vector<Stroke>{{PadKey::B, DOWN}, {PadKey::DPadDown, DOWN}}));
    queue.follow(held, 1399);
    EXPECT_TRUE(drain(queue).empty());
    queue.follow(held, 1400);
    EXPECT_EQ(drain(queue), (std::vector<Stroke>{{PadKey::B, REPEAT}, {PadKey::DPadDown, REPEAT}}));
    // A release is reported at once, while B, still held, waits for 1500.
    queue.follow(PadReading{padBit::B}, 1499);
    EXPECT_EQ(drain(queue), (std::vector<Stroke>{{PadKey::DPadDown, UP}}));
    queue.follow(PadReading{padBit::B}, 1500);
    EXPECT_EQ(drain(queue), (std::vector<Stroke>{{PadKey::B, REPEAT}}));
    // A long gap between readings gives one repeat, not the backlog.
    queue.follow(PadReading{padBit::B}, 5000);
    EXPECT_EQ(drain(queue), (std::vector<Stroke>{{PadKey::B, REPEAT}}));
    // The next repeat is counted from the late reading at 5000, not from the old schedule, so
    // nothing is due before 5100.
    queue.follow(PadReading{padBit::B}, 5099);
    EXPECT_TRUE(drain(queue).empty());

    // Pressed again after a release: a fresh delay.
    queue.follow(PadReading{}, 5100);
    // The new press at 5200 puts the first repeat at 5600, so the reading at 5599 adds nothing to
    // the up and down strokes.
    queue.follow(PadReading{padBit::B}, 5200);
    queue.follow(PadReading{padBit::B}, 5599);
    EXPECT_EQ(drain(queue), (std::vector<Stroke>{{PadKey::B, UP}, {PadKey::B, DOWN}}));
}

TEST(StrokeQueue, AFullQueueDropsNewStrokesAndClearForgetsHeldKeys)
{
    // With no delay and an interval of 1, the held key has a stroke due at each step, enough to
    // overrun the capacity.
    StrokeQueue queue(StrokeRepeat{0, 1});
    for (std::uint64_t now = 0; now < 1000; ++now)
        queue.follow(PadReading{padBit::A}, now);
    EXPECT_EQ(queue.size(), StrokeQueue::CAPACITY);
    PadStroke first;
    ASSERT_TRUE(queue.pop(first));
    // The oldest stroke survives: had the full queue dropped from the front instead, a repeat
    // would be here.
    EXPECT_EQ(first.flags, DOWN);

    queue.clear();
    EXPECT_EQ(queue.size(), 0u);
    // Still held: it comes back as a new key-down.
    queue.follow(PadReading{padBit::A}, 2000);
    EXPECT_EQ(drain(queue), (std::vector<Stroke>{{PadKey::A, DOWN}}));
}
