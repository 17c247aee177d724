#pragma once

#include "platform/gfx/Image.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::gl {

// Decodes a whole image file held in memory into rows of RGBA from the top: DDS (uncompressed with
// bit masks, DXT1, DXT3, DXT5; the top level), PNG and JPEG. False with the reason in problem for
// anything else, a file cut short or sizes the bytes cannot hold (checked by the header before
// anything is allocated for the pixels).
bool decodeImage(const std::uint8_t* bytes, std::size_t size, gfx::Image& out, std::string& problem);

} // namespace platform::gl
