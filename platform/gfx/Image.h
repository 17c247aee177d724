#pragma once

#include <cstdint>
#include <vector>

namespace platform::gfx {

// Pixels of a picture: rows from the top, four bytes red, green, blue, alpha per pixel.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;

    const std::uint8_t* pixel(std::uint32_t x, std::uint32_t y) const
    {
        return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    }
};

} // namespace platform::gfx
