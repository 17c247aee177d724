#pragma once

#include <cstdint>

// The game-pad interface: up to four pads, read by polling their state and draining their queue of
// button strokes, with two rumble motors each. Headless unless a driver is installed (PadDriver.h,
// PadDriverScope.h): the headless pads are what tests plug in and script through PadMachine.h.
namespace platform::input {

constexpr std::int32_t PAD_COUNT = 4;

// Button bits of PadReading::buttons. Bits 10 and 11 are not used.
namespace padBit {
constexpr std::uint16_t DPAD_UP = 0x0001;
constexpr std::uint16_t DPAD_DOWN = 0x0002;
constexpr std::uint16_t DPAD_LEFT = 0x0004;
constexpr std::uint16_t DPAD_RIGHT = 0x0008;
constexpr std::uint16_t START = 0x0010;
constexpr std::uint16_t BACK = 0x0020;
constexpr std::uint16_t LEFT_THUMB = 0x0040;
constexpr std::uint16_t RIGHT_THUMB = 0x0080;
constexpr std::uint16_t LEFT_SHOULDER = 0x0100;
constexpr std::uint16_t RIGHT_SHOULDER = 0x0200;
constexpr std::uint16_t A = 0x1000;
constexpr std::uint16_t B = 0x2000;
constexpr std::uint16_t X = 0x4000;
constexpr std::uint16_t Y = 0x8000;
} // namespace padBit

struct PadReading {
    std::uint16_t buttons = 0;
    std::uint8_t leftTrigger = 0;
    std::uint8_t rightTrigger = 0;
    std::int16_t leftX = 0;
    std::int16_t leftY = 0;
    std::int16_t rightX = 0;
    std::int16_t rightY = 0;

    bool operator==(const PadReading&) const = default;
};

// What a stroke names: the buttons, and the triggers and stick directions that the queue reports too.
enum class PadKey : std::uint16_t {
    A,
    B,
    X,
    Y,
    RightShoulder,
    LeftShoulder,
    LeftTrigger,
    RightTrigger,
    DPadUp,
    DPadDown,
    DPadLeft,
    DPadRight,
    Start,
    Back,
    LeftThumb,
    RightThumb,
    LeftStickUp,
    LeftStickDown,
    RightStickUp,
    RightStickDown,
};

namespace strokeFlag {
constexpr std::uint16_t DOWN = 0x1;
constexpr std::uint16_t UP = 0x2;
constexpr std::uint16_t REPEAT = 0x4;
} // namespace strokeFlag

struct PadStroke {
    PadKey key = PadKey::A;
    std::uint16_t flags = 0;
};

enum class PadResult { Ok, Empty, NotConnected, BadPad };

void enablePads(bool enabled);
// Brings the pads up to date; the engine calls it once a step before reading them.
void pollPads();
PadResult readPad(std::int32_t pad, PadReading& reading);
// Empty when the pad is there and has no stroke waiting.
PadResult readPadStroke(std::int32_t pad, PadStroke& stroke);
PadResult setPadMotors(std::int32_t pad, std::uint16_t leftSpeed, std::uint16_t rightSpeed);

} // namespace platform::input
