#pragma once

#include <cstdint>

namespace platform::gui {

// Where a movie is drawn: the size of the buffer it draws into and its own rectangle in pixels.
struct Viewport {
    // Flag bits.
    static constexpr std::uint32_t IS_RENDER_TEXTURE = 0x1;
    static constexpr std::uint32_t ALPHA_COMPOSITE = 0x2;

    std::int32_t bufferWidth = 0;
    std::int32_t bufferHeight = 0;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::int32_t scissorLeft = 0;
    std::int32_t scissorTop = 0;
    std::int32_t scissorWidth = 0;
    std::int32_t scissorHeight = 0;
    float scale = 1.0f;
    float aspectRatio = 1.0f;
    std::uint32_t flags = 0;

    bool operator==(const Viewport& other) const = default;
};

} // namespace platform::gui
