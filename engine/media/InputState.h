#pragma once

#include <array>
#include <cstdint>

namespace tamsic::media {

enum class PadButton : std::int32_t {
    DPadUp,
    DPadDown,
    DPadLeft,
    DPadRight,
    Start,
    Back,
    LeftThumb,
    RightThumb,
    LeftShoulder,
    RightShoulder,
    A,
    B,
    X,
    Y,
    LeftTrigger,
    RightTrigger,
};

constexpr std::int32_t PAD_BUTTON_COUNT = 16;
constexpr std::int32_t KEY_COUNT = 256;

// Sticks run -1..1 and triggers 0..1; a trigger counts as pressed as soon as it leaves 0.
struct PadState {
    float leftX = 0.0f;
    float leftY = 0.0f;
    float rightX = 0.0f;
    float rightY = 0.0f;
    float leftTrigger = 0.0f;
    float rightTrigger = 0.0f;
    std::array<bool, PAD_BUTTON_COUNT> buttons{};

    bool isDown(PadButton button) const { return buttons[static_cast<std::size_t>(button)]; }
};

// The cursor as fractions of the window, 0..1.
struct MouseState {
    float x = 0.0f;
    float y = 0.0f;
    float wheel = 0.0f;
    std::uint8_t left = 0;
    std::uint8_t right = 0;
    std::uint8_t middle = 0;
};

// Only sensitivity acts on the cursor here; the puzzle controls read the rest.
struct MouseSettings {
    float sensitivity = 1.0f;
    float moveScale = 20.0f;
    float accelerationScale = 1.5f;
    float acceleration = 5.0f;
};

} // namespace tamsic::media
