#pragma once

#include <cstdint>
#include <vector>

namespace platform::gfx {

// An uncompressed 32-bit DDS file of one mip level from ARGB pixels, rows from the top; the form
// the device makes textures from.
std::vector<std::uint8_t> writeDds(std::uint32_t width, std::uint32_t height, const std::vector<std::uint32_t>& pixels);

} // namespace platform::gfx
