/*
 * Builds a DDS file in memory: signature, header words in their fixed order, then the pixels. The
 * order of the put calls is the file layout, so a word added or left out shifts everything after
 * it. The pixel count must be width times height, as the header states only those two.
 */
#include "platform/gfx/DdsWriter.h"

namespace platform::gfx {

namespace {

constexpr std::uint32_t HEADER_SIZE = 124;
constexpr std::uint32_t PIXEL_FORMAT_SIZE = 32;
// Caps, height, width, pitch and pixel format are given.
constexpr std::uint32_t HEADER_FLAGS = 0x100F;
constexpr std::uint32_t PIXEL_FLAGS_RGB_ALPHA = 0x41;
constexpr std::uint32_t CAPS_TEXTURE = 0x1000;

void put(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    // Lowest byte first, as DDS stores its words.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

} // namespace

std::vector<std::uint8_t> writeDds(std::uint32_t width, std::uint32_t height, const std::vector<std::uint32_t>& pixels)
{
    std::vector<std::uint8_t> bytes = {'D', 'D', 'S', ' '};
    bytes.reserve(128 + pixels.size() * 4);
    put(bytes, HEADER_SIZE);
    put(bytes, HEADER_FLAGS);
    put(bytes, height);
    put(bytes, width);
    put(bytes, width * 4); // pitch
    put(bytes, 0);         // depth
    put(bytes, 1);         // mip levels
    for (int reserved = 0; reserved < 11; ++reserved)
        put(bytes, 0);
    put(bytes, PIXEL_FORMAT_SIZE);
    put(bytes, PIXEL_FLAGS_RGB_ALPHA);
    put(bytes, 0);  // no four-character code
    put(bytes, 32); // bits per pixel
    // The masks for red, green, blue and alpha, matching the ARGB words passed in.
    put(bytes, 0x00FF0000);
    put(bytes, 0x0000FF00);
    put(bytes, 0x000000FF);
    put(bytes, 0xFF000000);
    put(bytes, CAPS_TEXTURE);
    // These four words complete the 124 bytes of header, so the pixels start at byte 128.
    for (int unused = 0; unused < 4; ++unused)
        put(bytes, 0);
    // Each pixel little-endian: B, G, R, A in memory.
    const std::size_t header = bytes.size();
    // Sized before the pointer is taken, since growing the vector later could move its memory. The
    // pixel 0x80FF0000 is stored as 00 00 FF 80.
    bytes.resize(header + pixels.size() * 4);
    std::uint8_t* out = bytes.data() + header;
    for (const std::uint32_t pixel : pixels) {
        out[0] = static_cast<std::uint8_t>(pixel);
        out[1] = static_cast<std::uint8_t>(pixel >> 8);
        out[2] = static_cast<std::uint8_t>(pixel >> 16);
        out[3] = static_cast<std::uint8_t>(pixel >> 24);
        out += 4;
    }
    return bytes;
}

} // namespace platform::gfx
