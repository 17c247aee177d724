/*
 * Builds a complete DDS file in memory: the four-byte magic, a header of 31 little-endian fields,
 * then 16 identical pixels. The fields have no names in the output, so the order of the put calls
 * is the format. The result is 4 + 124 + 64 = 192 bytes.
 */
#include "tools/modelgen/FlatTexture.h"

#include <array>

namespace tools {

namespace {

constexpr std::uint32_t SIDE = 4;
constexpr std::uint32_t HEADER_SIZE = 124;
constexpr std::uint32_t PIXEL_FORMAT_SIZE = 32;
// Caps, height, width, pitch and pixel format are given.
constexpr std::uint32_t HEADER_FLAGS = 0x100F;
constexpr std::uint32_t PIXEL_FLAGS_RGB_ALPHA = 0x41;
constexpr std::uint32_t CAPS_TEXTURE = 0x1000;

void put(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    // Low byte first whatever the host's byte order: 124 becomes 7C 00 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

} // namespace

std::vector<std::uint8_t> writeFlatTexture(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    std::vector<std::uint8_t> bytes = {'D', 'D', 'S', ' '};
    put(bytes, HEADER_SIZE);
    put(bytes, HEADER_FLAGS);
    put(bytes, SIDE);     // height
    put(bytes, SIDE);     // width
    put(bytes, SIDE * 4); // pitch
    put(bytes, 0);        // depth
    put(bytes, 1);        // mip levels
    for (int reserved = 0; reserved < 11; ++reserved)
        put(bytes, 0);
    put(bytes, PIXEL_FORMAT_SIZE);
    put(bytes, PIXEL_FLAGS_RGB_ALPHA);
    put(bytes, 0);  // no four-character code
    put(bytes, 32); // bits per pixel
    put(bytes, 0x00FF0000);
    put(bytes, 0x0000FF00);
    put(bytes, 0x000000FF);
    put(bytes, 0xFF000000);
    put(bytes, CAPS_TEXTURE);
    for (int unused = 0; unused < 4; ++unused)
        put(bytes, 0);
    // Blue comes first because the masks above describe a little-endian word: red 255, green 128,
    // blue 0 is stored as 00 80 FF FF and reads back as 0xFFFF8000.
    const std::array<std::uint8_t, 4> pixel = {blue, green, red, 0xFF};
    for (std::uint32_t i = 0; i < SIDE * SIDE; ++i)
        bytes.insert(bytes.end(), pixel.begin(), pixel.end());
    return bytes;
}

} // namespace tools
