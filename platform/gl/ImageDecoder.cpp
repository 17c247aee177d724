/*
 * Decodes DDS, PNG and JPEG bytes into images of four bytes a pixel: red, green, blue, alpha.
 * gfx::readImageInfo checks the header first and picks the branch; PNG and JPEG are then measured
 * again by their library, and the two sizes must agree before memory for the pixels is taken. DDS
 * is decoded here, block by block or through channel masks, with the byte count checked before the
 * pixels are read. A cube map runs the same surface decoder once per face. Callers' images are
 * assigned only after a full success, so a failure leaves them as they were.
 */
#include "platform/gl/ImageDecoder.h"

#include "platform/gfx/DdsHeader.h"
#include "platform/gfx/ImageFile.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace platform::gl {

namespace {

using gfx::DdsHeader;

// Puts the value together byte by byte, so neither the host's byte order nor the alignment of p
// matters.
std::uint32_t readLe32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint32_t readLe16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8); }

// The decoding library must see the size the header check allowed, or nothing is allocated.
bool sizeAsChecked(std::uint32_t width, std::uint32_t height, const gfx::ImageInfo& checked, std::string& problem)
{
    if (width != checked.width || height != checked.height) {
        problem = "image size " + std::to_string(width) + " x " + std::to_string(height) + " where the header says " +
                  std::to_string(checked.width) + " x " + std::to_string(checked.height);
        return false;
    }
    return true;
}

// The bits of a mask scaled to a byte.
std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask)
{
    // Without a set bit the loop below would find no end.
    if (mask == 0)
        return 0;
    std::uint32_t shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    const std::uint32_t bits = mask >> shift;
    const std::uint32_t value = (pixel & mask) >> shift;
    // Example: pixel 0x8000 under mask 0xF800 gives shift 11, bits 31 and value 16, so 16 * 255 /
    // 31 = 131. A full channel gives 255.
    return static_cast<std::uint8_t>(value * 255u / bits);
}

std::array<std::uint8_t, 4> rgb565(std::uint32_t value)
{
    const std::uint32_t r = (value >> 11) & 31u;
    const std::uint32_t g = (value >> 5) & 63u;
    const std::uint32_t b = value & 31u;
    // Multiplying before dividing takes the largest value of each field, 31 or 63, to exactly 255.
    return {static_cast<std::uint8_t>(r * 255 / 31), static_cast<std::uint8_t>(g * 255 / 63),
            static_cast<std::uint8_t>(b * 255 / 31), 255};
}

// One 4 x 4 colour block of DXT; DXT1 blocks may hold a transparent colour.
void decodeColourBlock(const std::uint8_t* block, bool dxt1, std::array<std::array<std::uint8_t, 4>, 16>& texels)
{
    const std::uint32_t c0 = readLe16(block);
    const std::uint32_t c1 = readLe16(block + 2);
    std::array<std::array<std::uint8_t, 4>, 4> palette{rgb565(c0), rgb565(c1), {}, {}};
    for (int i = 0; i < 3; ++i) {
        // The order of the two stored colours picks the mode. With c0 above c1, or outside DXT1,
        // the other two entries lie at one and two thirds: reds of 255 and 0 give 170 and 85.
        // Otherwise there is one midpoint and a transparent black.
        if (c0 > c1 || !dxt1) {
            palette[2][static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>((2 * palette[0][static_cast<std::size_t>(i)] + palette[1][static_cast<std::size_t>(i)]) / 3);
            palette[3][static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>((palette[0][static_cast<std::size_t>(i)] + 2 * palette[1][static_cast<std::size_t>(i)]) / 3);
        } else {
            palette[2][static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>((palette[0][static_cast<std::size_t>(i)] + palette[1][static_cast<std::size_t>(i)]) / 2);
            palette[3][static_cast<std::size_t>(i)] = 0;
        }
    }
    palette[2][3] = 255;
    palette[3][3] = (c0 > c1 || !dxt1) ? 255 : 0;
    const std::uint32_t indices = readLe32(block + 4);
    // Two bits a texel, the lowest pair for the top left one, then row by row.
    for (std::size_t t = 0; t < 16; ++t)
        texels[t] = palette[(indices >> (2 * t)) & 3u];
}

// Writes only the alpha of each texel, so it must run after decodeColourBlock, which overwrites
// all four bytes.
void decodeAlphaBlock(const std::uint8_t* block, bool dxt5, std::array<std::array<std::uint8_t, 4>, 16>& texels)
{
    if (!dxt5) {
        for (std::size_t t = 0; t < 16; ++t) {
            const std::uint32_t nibble = (block[t / 2] >> ((t % 2) * 4)) & 15u;
            // 17 spreads four bits over a byte: 0 stays 0, 8 becomes 136 and 15 becomes 255.
            texels[t][3] = static_cast<std::uint8_t>(nibble * 17);
        }
        return;
    }
    const std::uint32_t a0 = block[0];
    const std::uint32_t a1 = block[1];
    std::array<std::uint32_t, 8> alpha{a0, a1};
    // With a0 above a1 the six other entries are steps of a seventh: 255 and 0 give 218 for entry
    // 2 and 36 for entry 7. Otherwise entries 2 to 5 are steps of a fifth, and 6 and 7 are fixed
    // at 0 and 255.
    for (std::uint32_t i = 2; i < 8; ++i)
        alpha[i] = a0 > a1 ? ((8 - i) * a0 + (i - 1) * a1) / 7 : i < 6 ? ((6 - i) * a0 + (i - 1) * a1) / 5 : (i == 6 ? 0 : 255);
    std::uint64_t bits = 0;
    // Gathers the six index bytes from last to first, so that byte 2 of the block ends up lowest
    // and texel t finds its three bits at position 3 * t.
    for (int i = 5; i >= 0; --i)
        bits = (bits << 8) | block[2 + i];
    for (std::size_t t = 0; t < 16; ++t)
        texels[t][3] = static_cast<std::uint8_t>(alpha[(bits >> (3 * t)) & 7u]);
}

bool decodeDxt(const std::uint8_t* data, std::size_t available, std::uint32_t fourCc, gfx::Image& out,
               std::string& problem)
{
    const bool dxt1 = fourCc == 0x31545844;
    const bool dxt5 = fourCc == 0x35545844;
    if (!dxt1 && !dxt5 && fourCc != 0x33545844) {
        problem = "DDS with an unknown compression";
        return false;
    }
    const std::size_t blockBytes = dxt1 ? 8 : 16;
    // Rounded up, since a block is stored whole even when the image ends inside it: a width of 5
    // takes 2 blocks.
    const std::size_t blocksWide = (out.width + 3) / 4;
    const std::size_t blocksHigh = (out.height + 3) / 4;
    if (available < blocksWide * blocksHigh * blockBytes) {
        problem = "DDS cut short";
        return false;
    }
    out.rgba.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
    std::array<std::array<std::uint8_t, 4>, 16> texels{};
    for (std::size_t by = 0; by < blocksHigh; ++by) {
        for (std::size_t bx = 0; bx < blocksWide; ++bx) {
            const std::uint8_t* block = data + (by * blocksWide + bx) * blockBytes;
            // Outside DXT1 the first 8 of the 16 bytes hold alpha and the last 8 colour.
            decodeColourBlock(dxt1 ? block : block + 8, dxt1, texels);
            if (!dxt1)
                decodeAlphaBlock(block, dxt5, texels);
            for (std::size_t t = 0; t < 16; ++t) {
                const std::size_t x = bx * 4 + t % 4;
                const std::size_t y = by * 4 + t / 4;
                // Drops the texels of an edge block that lie outside the image: at a width of 5,
                // the second block gives only column 4.
                if (x < out.width && y < out.height)
                    std::memcpy(out.rgba.data() + (y * out.width + x) * 4, texels[t].data(), 4);
            }
        }
    }
    return true;
}

// The header, when its pixels are in a form the decoder reads: DXT or 24 and 32 bits with masks.
bool readDecodableDds(const std::uint8_t* bytes, std::size_t size, DdsHeader& header, std::string& problem)
{
    if (!gfx::readDdsHeader(bytes, size, header, problem))
        return false;
    if (!header.compressed && header.bitCount != 32 && header.bitCount != 24) {
        problem = "DDS with " + std::to_string(header.bitCount) + " bits a pixel";
        return false;
    }
    return true;
}

// The bytes one level of the given size takes.
std::size_t ddsLevelBytes(const DdsHeader& header, std::uint32_t width, std::uint32_t height)
{
    // Small levels still take a whole block: 1 x 1 needs 8 or 16 bytes.
    if (header.compressed)
        return std::size_t{(width + 3) / 4} * ((height + 3) / 4) * (header.fourCc == 0x31545844 ? 8 : 16);
    return std::size_t{width} * height * (header.bitCount / 8);
}

// One surface of the header's top size from the data.
bool decodeDdsSurface(const DdsHeader& header, const std::uint8_t* data, std::size_t available, gfx::Image& out,
                      std::string& problem)
{
    out.width = header.width;
    out.height = header.height;
    if (header.compressed)
        return decodeDxt(data, available, header.fourCc, out, problem);
    const std::size_t pixelBytes = header.bitCount / 8;
    const std::size_t pixels = static_cast<std::size_t>(out.width) * out.height;
    if (available < pixels * pixelBytes) {
        problem = "DDS cut short";
        return false;
    }
    out.rgba.resize(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* p = data + i * pixelBytes;
        // Reads 24-bit pixels as three bytes, since a four-byte read could run past the end at the
        // last pixel.
        const std::uint32_t pixel = pixelBytes == 4 ? readLe32(p) : (readLe16(p) | (static_cast<std::uint32_t>(p[2]) << 16));
        for (std::size_t c = 0; c < 3; ++c)
            out.rgba[i * 4 + c] = channel(pixel, header.masks[c]);
        // No alpha mask means opaque; channel would give 0, fully transparent.
        out.rgba[i * 4 + 3] = header.masks[3] == 0 ? 255 : channel(pixel, header.masks[3]);
    }
    return true;
}

bool decodeDds(const std::uint8_t* bytes, std::size_t size, gfx::Image& out, std::string& problem)
{
    DdsHeader header;
    return readDecodableDds(bytes, size, header, problem)
           && decodeDdsSurface(header, bytes + DdsHeader::END, size - DdsHeader::END, out, problem);
}

bool decodePng(const std::uint8_t* bytes, std::size_t size, const gfx::ImageInfo& checked, gfx::Image& out,
               std::string& problem)
{
    png_image image;
    // The library expects the struct zeroed, with its version set, before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes, size) == 0) {
        problem = std::string("PNG: ") + image.message;
        return false;
    }
    // Leaving before png_image_finish_read means that the reader's memory must be freed here.
    if (!sizeAsChecked(image.width, image.height, checked, problem)) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    out.width = image.width;
    out.height = image.height;
    out.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) == 0) {
        problem = std::string("PNG: ") + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

struct JpegFailure {
    // Must stay the first member: onJpegError gets a pointer to the manager and casts it to the
    // whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Stands in for the library's own error_exit, which ends the process. It must not return, so it
// saves the text and jumps back into decodeJpegRows, whose frame is still live.
void onJpegError(j_common_ptr info)
{
    auto* failure = reinterpret_cast<JpegFailure*>(info->err);
    info->err->format_message(info, failure->message);
    std::longjmp(failure->jump, 1);
}

// Only C objects live in this frame, so the jump out of the library leaves nothing undestroyed.
bool decodeJpegRows(const std::uint8_t* bytes, std::size_t size, std::uint8_t* rgb, std::uint32_t* width,
                    std::uint32_t* height, std::size_t capacity, char* message)
{
    jpeg_decompress_struct info;
    JpegFailure failure;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = onJpegError;
    // Zero on the first pass; when a later library call fails, control comes back here with 1. It
    // must be set before those calls.
    if (setjmp(failure.jump) != 0) {
        std::memcpy(message, failure.message, JMSG_LENGTH_MAX);
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    *width = info.output_width;
    *height = info.output_height;
    // With rgb null the call only measures. A buffer too small is also left unwritten and still
    // returns true, so the caller must size it from width and height.
    if (rgb == nullptr || static_cast<std::size_t>(info.output_width) * info.output_height * 3 > capacity) {
        jpeg_destroy_decompress(&info);
        return true;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgb + static_cast<std::size_t>(info.output_scanline) * info.output_width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Runs the row decoder twice: once for the size alone, then, after the check against the header,
// into a buffer of that size. The rows are RGB, so an alpha of 255 is added at the end.
bool decodeJpeg(const std::uint8_t* bytes, std::size_t size, const gfx::ImageInfo& checked, gfx::Image& out,
                std::string& problem)
{
    char message[JMSG_LENGTH_MAX] = {};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (!decodeJpegRows(bytes, size, nullptr, &width, &height, 0, message)) {
        problem = std::string("JPEG: ") + message;
        return false;
    }
    if (!sizeAsChecked(width, height, checked, problem))
        return false;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    if (!decodeJpegRows(bytes, size, rgb.data(), &width, &height, rgb.size(), message)) {
        problem = std::string("JPEG: ") + message;
        return false;
    }
    out.width = width;
    out.height = height;
    out.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
        std::memcpy(out.rgba.data() + i * 4, rgb.data() + i * 3, 3);
        out.rgba[i * 4 + 3] = 255;
    }
    return true;
}

} // namespace

bool decodeImage(const std::uint8_t* bytes, std::size_t size, gfx::Image& out, std::string& problem)
{
    gfx::Image image;
    gfx::ImageInfo checked;
    bool decoded = false;
    if (gfx::failed(gfx::readImageInfo(bytes, size, checked, problem)))
        return false;
    switch (checked.fileType) {
    case gfx::ImageInfo::FileType::Dds:
        decoded = decodeDds(bytes, size, image, problem);
        break;
    case gfx::ImageInfo::FileType::Png:
        decoded = decodePng(bytes, size, checked, image, problem);
        break;
    case gfx::ImageInfo::FileType::Jpeg:
        decoded = decodeJpeg(bytes, size, checked, image, problem);
        break;
    default:
        problem = "image format not read by the GL side (DDS, PNG and JPEG are)";
        break;
    }
    if (decoded)
        out = std::move(image);
    return decoded;
}

bool decodeCubeFaces(const std::uint8_t* bytes, std::size_t size, std::array<gfx::Image, 6>& faces,
                     std::string& problem)
{
    DdsHeader header;
    gfx::ImageInfo checked;
    if (gfx::failed(gfx::readImageInfo(bytes, size, checked, problem)))
        return false;
    if (checked.fileType != gfx::ImageInfo::FileType::Dds) {
        problem = "a cube map is read from DDS only";
        return false;
    }
    if (!readDecodableDds(bytes, size, header, problem))
        return false;
    if (!header.allCubeFaces || header.width != header.height) {
        problem = "DDS is no cube map of six square faces";
        return false;
    }
    // Each face is stored whole, with its smaller levels, before the next.
    std::size_t faceBytes = 0;
    // Example: DXT1 faces of 4 x 4 with three levels take 8 + 8 + 8 = 24 bytes, so face 2 starts
    // 48 bytes after the header. max keeps a side at 1 once the shift would make it 0.
    for (std::uint32_t level = 0; level < header.storedLevels(); ++level)
        faceBytes += ddsLevelBytes(header, std::max(header.width >> level, 1u), std::max(header.height >> level, 1u));
    std::array<gfx::Image, 6> read;
    for (std::size_t face = 0; face < read.size(); ++face) {
        const std::size_t at = DdsHeader::END + face * faceBytes;
        // Asks for the smaller levels of the face too, though only its top level is decoded.
        if (at + faceBytes > size) {
            problem = "DDS cut short at cube face " + std::to_string(face);
            return false;
        }
        if (!decodeDdsSurface(header, bytes + at, size - at, read[face], problem))
            return false;
    }
    faces = std::move(read);
    return true;
}

} // namespace platform::gl
