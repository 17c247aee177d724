#pragma once

#include <cstdint>

namespace platform::gfx {

// A wheel's turn of one notch, as MouseWheel carries it; finer wheels turn by parts of it.
constexpr std::int32_t WHEEL_NOTCH = 120;

enum class MessageType : std::uint32_t {
    Null,
    Quit,           // wParam: exit code
    Close,          // the user closes the window
    Destroy,
    ActivateApp,    // wParam: 1 activated, 0 deactivated
    SetCursor,
    KeyDown,        // wParam: key code; lParam bit 30: the key was already down (auto-repeat)
    KeyUp,          // wParam: key code
    Char,           // wParam: character code (UTF-16 unit)
    MouseMove,      // lParam: x in the low 16 bits, y in the high 16 bits (client pixels)
    LeftButtonDown,
    LeftButtonUp,
    RightButtonDown,
    RightButtonUp,
    MiddleButtonDown,
    MiddleButtonUp,
    MouseWheel,     // wParam: the wheel's turn, WHEEL_NOTCH a notch, positive away from the user; lParam: position
    Size,           // wParam: new client width, lParam: new client height
    Minimize,       // wParam: 1 the window was minimised, 0 it shows again
    MouseMotion,    // how far the mouse itself moved since the last, in client pixels, signed: wParam
                    // across (motionAcross), lParam down; full screen's motion, with no edge to stop it
};

struct WindowMessage {
    MessageType type = MessageType::Null;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
};

constexpr std::int64_t KEY_REPEAT_BIT = std::int64_t{1} << 30;

// Packs a client position the way mouse messages carry it.
constexpr std::int64_t packPosition(std::int32_t x, std::int32_t y)
{
    return static_cast<std::int64_t>((static_cast<std::uint32_t>(y) & 0xFFFFu) << 16 |
                                     (static_cast<std::uint32_t>(x) & 0xFFFFu));
}

constexpr std::uint64_t packMotionAcross(std::int32_t dx) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(dx)); }
constexpr std::int32_t motionAcross(std::uint64_t wParam) { return static_cast<std::int32_t>(static_cast<std::int64_t>(wParam)); }

constexpr std::uint32_t positionX(std::int64_t lParam) { return static_cast<std::uint32_t>(lParam) & 0xFFFFu; }
constexpr std::uint32_t positionY(std::int64_t lParam) { return (static_cast<std::uint32_t>(lParam) >> 16) & 0xFFFFu; }

} // namespace platform::gfx
