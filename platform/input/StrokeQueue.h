#pragma once

#include "platform/input/Pads.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

namespace platform::input {

// When a held key repeats: first after the delay, then every interval.
struct StrokeRepeat {
    std::uint64_t delayMilliseconds = 400;
    std::uint64_t intervalMilliseconds = 100;
};

// The stroke queue of a pad that only reports its state: successive readings become key-down and
// key-up strokes, and a held key repeats. Triggers count as keys past TRIGGER_THRESHOLD, the sticks'
// up and down as keys past STICK_THRESHOLD. A full queue drops new strokes, so a game that stops
// draining it costs no memory; its next reading still says what is down.
class StrokeQueue {
public:
    static constexpr std::uint8_t TRIGGER_THRESHOLD = 30;
    static constexpr std::int16_t STICK_THRESHOLD = 16384;
    static constexpr std::size_t CAPACITY = 64;

    explicit StrokeQueue(const StrokeRepeat& repeat = {});

    void follow(const PadReading& reading, std::uint64_t nowMilliseconds);
    bool pop(PadStroke& stroke);
    // Forgets the queued strokes and the held keys: a key still down later comes as a new key-down.
    void clear();

    std::size_t size() const { return m_strokes.size(); }

private:
    static constexpr std::size_t KEY_COUNT = static_cast<std::size_t>(PadKey::RightStickDown) + 1;

    struct HeldKey {
        bool down = false;
        std::uint64_t nextRepeat = 0;
    };

    void push(PadKey key, std::uint16_t flags);

    StrokeRepeat m_repeat;
    std::array<HeldKey, KEY_COUNT> m_keys{};
    std::deque<PadStroke> m_strokes;
};

} // namespace platform::input
