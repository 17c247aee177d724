#pragma once

#include "platform/gfx/Image.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::gl {

// Decodes a whole image file held in memory into rows of RGBA from the top: DDS (uncompressed with
// bit masks, DXT1, DXT3, DXT5; the top level), PNG and JPEG. False with the reason in problem for
// anything else, a file cut short or sizes the bytes cannot hold (checked by the header before
// anything is allocated for the pixels).
bool decodeImage(const std::uint8_t* bytes, std::size_t size, gfx::Image& out, std::string& problem);

// The six faces of a DDS cube map (+x, -x, +y, -y, +z, -z; the top level of each), in the forms
// decodeImage reads. False with the reason for a file that holds no six square faces or is cut short.
bool decodeCubeFaces(const std::uint8_t* bytes, std::size_t size, std::array<gfx::Image, 6>& faces,
                     std::string& problem);

} // namespace platform::gl
