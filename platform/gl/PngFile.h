#pragma once

#include "platform/gfx/Image.h"

#include <string>

namespace platform::gl {

// Writes a picture as an 8-bit RGBA PNG; false with the reason in problem.
bool writePng(const std::string& path, const gfx::Image& image, std::string& problem);
// Reads any PNG as RGBA rows from the top.
bool readPng(const std::string& path, gfx::Image& image, std::string& problem);

} // namespace platform::gl
