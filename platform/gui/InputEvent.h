#pragma once

#include <cstdint>

namespace platform::gui {

// The kinds of input a movie takes, numbered as the program sends them.
enum class EventType : std::int32_t {
    MouseMove = 1,
    MouseDown = 2,
    MouseUp = 3,
    MouseWheel = 4,
    KeyDown = 5,
    KeyUp = 6,
    Char = 13,
};

// One input event. Mouse events use the position (relative to the viewport) and the button; a wheel
// event the position and the scroll delta, the wheel's whole notches, positive turned away from the
// user; key events the key code and its ASCII value; character events the character.
struct InputEvent {
    EventType type = EventType::MouseMove;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t button = 0;
    std::int32_t scrollDelta = 0;
    std::int32_t keyCode = 0;
    std::uint8_t asciiCode = 0;
    std::uint32_t wideCharacter = 0;

    bool operator==(const InputEvent& other) const = default;
};

} // namespace platform::gui
