#pragma once

#include <cstdint>
#include <vector>

namespace tools {

// A 4 x 4 DDS texture (uncompressed 32-bit with alpha) filled with one opaque colour.
std::vector<std::uint8_t> writeFlatTexture(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

} // namespace tools
