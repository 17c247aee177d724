/*
 * Saves and loads RGBA pictures through libpng's simplified API, where one png_image struct
 * carries the size, the format and, after a failure, the message put into problem.
 */
#include "platform/gl/PngFile.h"

#include <cstring>

#include <png.h>

namespace platform::gl {

bool writePng(const std::string& path, const gfx::Image& image, std::string& problem)
{
    // libpng gets a bare pointer without a length, so the buffer must match the size exactly: 2 x
    // 3 pixels need 24 bytes.
    if (image.width == 0 || image.height == 0 ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        problem = "no picture to write";
        return false;
    }
    png_image header;
    std::memset(&header, 0, sizeof header);
    header.version = PNG_IMAGE_VERSION;
    header.width = image.width;
    header.height = image.height;
    header.format = PNG_FORMAT_RGBA;
    if (png_image_write_to_file(&header, path.c_str(), 0, image.rgba.data(), 0, nullptr) == 0) {
        problem = path + ": " + header.message;
        return false;
    }
    return true;
}

bool readPng(const std::string& path, gfx::Image& image, std::string& problem)
{
    png_image header;
    std::memset(&header, 0, sizeof header);
    header.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&header, path.c_str()) == 0) {
        problem = path + ": " + header.message;
        return false;
    }
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it.
    header.format = PNG_FORMAT_RGBA;
    gfx::Image read;
    read.width = header.width;
    read.height = header.height;
    read.rgba.assign(PNG_IMAGE_SIZE(header), 0);
    if (png_image_finish_read(&header, nullptr, read.rgba.data(), 0, nullptr) == 0) {
        problem = path + ": " + header.message;
        png_image_free(&header);
        return false;
    }
    // Replaced only on success, so a failed read leaves the caller's picture untouched.
    image = std::move(read);
    return true;
}

} // namespace platform::gl
