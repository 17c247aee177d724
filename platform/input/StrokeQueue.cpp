/*
 * Compares each pad reading with what was held before and queues the differences as strokes.
 * follow asks isDown about every key, remembers the answer and a repeat time per key, and pushes
 * at most one stroke for a key; pop then hands the strokes out oldest first. The caller supplies
 * the clock, which must not run backwards if repeats are to keep their pace.
 */
#include "platform/input/StrokeQueue.h"

#include <algorithm>

namespace platform::input {

namespace {

bool isDown(PadKey key, const PadReading& reading)
{
    const auto button = [&](std::uint16_t bit) { return (reading.buttons & bit) != 0; };
    switch (key) {
    case PadKey::A: return button(padBit::A);
    case PadKey::B: return button(padBit::B);
    case PadKey::X: return button(padBit::X);
    case PadKey::Y: return button(padBit::Y);
    case PadKey::RightShoulder: return button(padBit::RIGHT_SHOULDER);
    case PadKey::LeftShoulder: return button(padBit::LEFT_SHOULDER);
    case PadKey::LeftTrigger: return reading.leftTrigger > StrokeQueue::TRIGGER_THRESHOLD;
    case PadKey::RightTrigger: return reading.rightTrigger > StrokeQueue::TRIGGER_THRESHOLD;
    case PadKey::DPadUp: return button(padBit::DPAD_UP);
    case PadKey::DPadDown: return button(padBit::DPAD_DOWN);
    case PadKey::DPadLeft: return button(padBit::DPAD_LEFT);
    case PadKey::DPadRight: return button(padBit::DPAD_RIGHT);
    case PadKey::Start: return button(padBit::START);
    case PadKey::Back: return button(padBit::BACK);
    case PadKey::LeftThumb: return button(padBit::LEFT_THUMB);
    case PadKey::RightThumb: return button(padBit::RIGHT_THUMB);
    // The comparison is strict: 16384 is not yet up, 16385 is.
    case PadKey::LeftStickUp: return reading.leftY > StrokeQueue::STICK_THRESHOLD;
    case PadKey::LeftStickDown: return reading.leftY < -StrokeQueue::STICK_THRESHOLD;
    case PadKey::RightStickUp: return reading.rightY > StrokeQueue::STICK_THRESHOLD;
    case PadKey::RightStickDown: return reading.rightY < -StrokeQueue::STICK_THRESHOLD;
    }
    return false;
}

} // namespace

StrokeQueue::StrokeQueue(const StrokeRepeat& repeat) : m_repeat(repeat)
{
    // A zero interval would repeat on every reading; one millisecond is the finest the clock says.
    m_repeat.intervalMilliseconds = std::max<std::uint64_t>(m_repeat.intervalMilliseconds, 1);
}

void StrokeQueue::follow(const PadReading& reading, std::uint64_t nowMilliseconds)
{
    // Walks the keys in PadKey order, so strokes from one reading come out in that order,
    // whichever key was pressed first.
    for (std::size_t index = 0; index < KEY_COUNT; ++index) {
        const auto key = static_cast<PadKey>(index);
        HeldKey& held = m_keys[index];
        const bool down = isDown(key, reading);
        if (down && !held.down) {
            push(key, strokeFlag::DOWN);
            // A key pressed at 1000 with the default times may repeat from 1400; if the next
            // reading comes at 1430, it repeats then and next from 1530.
            held.nextRepeat = nowMilliseconds + m_repeat.delayMilliseconds;
        } else if (!down && held.down) {
            push(key, strokeFlag::UP);
        } else if (down && nowMilliseconds >= held.nextRepeat) {
            push(key, strokeFlag::DOWN | strokeFlag::REPEAT);
            // Counted from this reading: readings far apart give one repeat, not the whole backlog.
            held.nextRepeat = nowMilliseconds + m_repeat.intervalMilliseconds;
        }
        // Set even when push dropped the stroke, so a lost key-down is not queued again by the
        // next reading; a key still held can only bring repeats.
        held.down = down;
    }
}

void StrokeQueue::push(PadKey key, std::uint16_t flags)
{
    if (m_strokes.size() < CAPACITY)
        m_strokes.push_back(PadStroke{key, flags});
}

bool StrokeQueue::pop(PadStroke& stroke)
{
    if (m_strokes.empty())
        return false;
    stroke = m_strokes.front();
    m_strokes.pop_front();
    return true;
}

void StrokeQueue::clear()
{
    m_strokes.clear();
    // The repeat times can go as well, since a new key-down sets its own.
    m_keys.fill(HeldKey{});
}

} // namespace platform::input
