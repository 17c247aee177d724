/*
 * Decodes the fixed fields of a DDS header from raw bytes, picking each 32-bit word by its offset
 * from the start of the file, signature included. Size limits, pixel formats and the pixel data
 * itself are left to the caller.
 */
#include "platform/gfx/DdsHeader.h"

#include <algorithm>

namespace platform::gfx {

namespace {

constexpr std::uint32_t DDS_HEADER_SIZE = 124;
constexpr std::uint32_t DDS_FLAG_MIPMAP_COUNT = 0x20000;
constexpr std::uint32_t DDS_PIXEL_FOURCC = 0x4;
constexpr std::uint32_t DDS_PIXEL_ALPHA = 0x1;
constexpr std::uint32_t DDS_CAPS2_CUBEMAP = 0x200;
constexpr std::uint32_t DDS_CAPS2_CUBE_ALL_FACES = 0xFE00;

// The little-endian word at the offset.
std::uint32_t ddsWord(const std::uint8_t* bytes, std::size_t offset)
{
    // Built byte by byte, so neither alignment nor the machine's byte order matters.
    const std::uint8_t* p = bytes + offset;
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

std::uint32_t DdsHeader::storedLevels() const
{
    // A count of 0 that is flagged as valid still means one level.
    return hasMipMapCount ? std::max(mipMapCount, 1u) : 1u;
}

bool readDdsHeader(const std::uint8_t* bytes, std::size_t size, DdsHeader& header, std::string& problem)
{
    // The length is tested first, so no word is read from too short a buffer.
    if (size < DdsHeader::END || ddsWord(bytes, 4) != DDS_HEADER_SIZE) {
        problem = "DDS header cut short";
        return false;
    }
    // Filled aside, so a failed read leaves the caller's header untouched.
    DdsHeader read;
    read.hasMipMapCount = (ddsWord(bytes, 8) & DDS_FLAG_MIPMAP_COUNT) != 0;
    read.height = ddsWord(bytes, 12);
    read.width = ddsWord(bytes, 16);
    read.mipMapCount = ddsWord(bytes, 28);
    const std::uint32_t pixelFlags = ddsWord(bytes, 80);
    read.compressed = (pixelFlags & DDS_PIXEL_FOURCC) != 0;
    read.fourCc = ddsWord(bytes, 84);
    read.bitCount = ddsWord(bytes, 88);
    read.masks = {ddsWord(bytes, 92), ddsWord(bytes, 96), ddsWord(bytes, 100),
                  (pixelFlags & DDS_PIXEL_ALPHA) != 0 ? ddsWord(bytes, 104) : 0u};
    const std::uint32_t caps2 = ddsWord(bytes, 112);
    read.cube = (caps2 & DDS_CAPS2_CUBEMAP) != 0;
    // The mask holds the cube map bit as well as the six face bits, so this being true implies
    // cube.
    read.allCubeFaces = (caps2 & DDS_CAPS2_CUBE_ALL_FACES) == DDS_CAPS2_CUBE_ALL_FACES;
    header = read;
    return true;
}

} // namespace platform::gfx
