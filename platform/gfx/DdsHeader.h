#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::gfx {

// What a DDS file's header says of its pixels: the one reading of it that the texture loader and the
// drawing side's decoder share. The file's first four bytes ("DDS ") are the caller's to check.
struct DdsHeader {
    // The signature and the header: the pixels start here.
    static constexpr std::size_t END = 128;

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t mipMapCount = 0; // as stored, whether or not the header's flags say it counts
    bool hasMipMapCount = false;
    bool compressed = false; // pixels coded by fourCc, else laid out by bitCount and masks
    std::uint32_t fourCc = 0;
    std::uint32_t bitCount = 0;
    std::array<std::uint32_t, 4> masks{}; // red, green, blue and alpha; alpha 0 without alpha pixels
    bool cube = false;                    // a cube map ...
    bool allCubeFaces = false;            // ... with each of its six faces

    // The levels stored for each face: the mipmap count when the flags say it counts, else one.
    std::uint32_t storedLevels() const;
};

// False with the reason when the bytes are too few for the header or its size field is wrong.
bool readDdsHeader(const std::uint8_t* bytes, std::size_t size, DdsHeader& header, std::string& problem);

} // namespace platform::gfx
