/*
 * Recognises an encoded image by its first bytes, reads its size from the header and makes device
 * textures from it. Encoded files pass through readImageInfo: readHeader picks the format's
 * reader, size and mip count are bounded, then fileHolds compares the stated size with what the
 * bytes could encode, so a tiny file cannot demand a huge texture. Only then is a texture created
 * and the bytes given to the device. The texture functions write their out parameter only on
 * success.
 */
#include "platform/gfx/ImageFile.h"

#include "platform/gfx/DdsHeader.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/GpuTexture.h"

#include <cstring>
#include <string>

namespace platform::gfx {

namespace {

// The largest width or height accepted. It also keeps the 64-bit products in the checks below far
// from overflow: 16384 x 16384 pixels of 4 bytes are 2^30 bytes.
constexpr std::uint32_t MAX_TEXTURE_SIZE = 16384;

constexpr std::uint64_t CUBE_FACES = 6;

// The densest each compressed format packs its pixels, so a file's size bounds the picture it holds.
// DEFLATE expands a byte to at most 1032.
constexpr std::uint64_t PNG_MAX_EXPANSION = 1032;
// Every scan of a JPEG codes each 8 x 8 block of its components in one bit at least, and a component
// may be sampled at a quarter of the picture's width and height: 32 x 32 pixels a bit.
constexpr std::uint64_t JPEG_PIXELS_PER_BYTE = std::uint64_t{8} * 32 * 32;
// A run of RLE8 or RLE4 codes at most 255 pixels in two bytes.
constexpr std::uint64_t BMP_RLE_PIXELS_PER_BYTE = 128;
// An LZW code of 12 bits at most stands for at most 4096 pixels; codes are 3 bits at least.
constexpr std::uint64_t GIF_PIXELS_PER_BYTE = std::uint64_t{4096} * 8 / 3;

// Values of the BMP header's compression field; bmpHolds refuses a file with any other.
constexpr std::uint32_t BMP_RGB = 0;
constexpr std::uint32_t BMP_RLE8 = 1;
constexpr std::uint32_t BMP_RLE4 = 2;
constexpr std::uint32_t BMP_BITFIELDS = 3;

// Builds the value byte by byte, so p needs no alignment and the host's byte order does not
// matter. The caller must have checked that four bytes are there. 00 04 00 00 gives 1024.
std::uint32_t readLe32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint32_t readLe16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8); }

// High byte first, as PNG and JPEG store numbers: 00 00 04 00 gives 1024.
std::uint32_t readBe32(const std::uint8_t* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

std::uint32_t readBe16(const std::uint8_t* p) { return (static_cast<std::uint32_t>(p[0]) << 8) | static_cast<std::uint32_t>(p[1]); }

bool startsWith(const std::uint8_t* bytes, std::size_t size, const char* magic, std::size_t length)
{
    // The length test must come first, or memcmp would read past the end of a short file.
    return size >= length && std::memcmp(bytes, magic, length) == 0;
}

std::uint64_t pixelsOf(const ImageInfo& info) { return std::uint64_t{info.width} * info.height; }

// False with the reason when the file's bytes cannot hold what its header states.
bool holds(const char* format, std::size_t size, std::uint64_t needed, std::uint64_t available, const ImageInfo& info,
           std::string& problem)
{
    if (needed <= available)
        return true;
    problem = std::string(format) + " of " + std::to_string(size) + " bytes cannot hold " + std::to_string(info.width) +
              " x " + std::to_string(info.height) + " pixels";
    return false;
}

// The bytes of a DDS file's top level: 4 x 4 blocks when compressed, else the stated bits a pixel.
bool ddsTopLevelBytes(const DdsHeader& header, const ImageInfo& info, std::uint64_t& levelBytes, std::string& problem)
{
    const std::uint64_t width = info.width;
    const std::uint64_t height = info.height;
    if (header.compressed) {
        const std::uint64_t blockBytes = info.format == Format::Dxt1 ? 8 : 16;
        // Rounding up counts partly filled blocks: a 5 x 5 Dxt1 picture takes 2 x 2 blocks of 8
        // bytes, 32 bytes in all.
        levelBytes = ((width + 3) / 4) * ((height + 3) / 4) * blockBytes;
        return true;
    }
    const std::uint32_t bitCount = header.bitCount;
    // Only 8, 16, 24 and 32 pass, so the division by 8 below is exact.
    if (bitCount == 0 || bitCount > 32 || bitCount % 8 != 0) {
        problem = "DDS with " + std::to_string(bitCount) + " bits a pixel";
        return false;
    }
    levelBytes = width * height * (bitCount / 8);
    return true;
}

bool readDds(const std::uint8_t* bytes, std::size_t size, ImageInfo& info, std::string& problem)
{
    DdsHeader header;
    if (!readDdsHeader(bytes, size, header, problem))
        return false;
    info.fileType = ImageInfo::FileType::Dds;
    info.height = header.height;
    info.width = header.width;
    info.mipLevels = header.mipMapCount;
    if (header.compressed) {
        // This works because the Dxt values of Format equal the four-character codes in the file;
        // changing those values would break the comparison.
        const auto format = static_cast<Format>(header.fourCc);
        if (format != Format::Dxt1 && format != Format::Dxt3 && format != Format::Dxt5) {
            problem = "DDS with an unknown compression";
            return false;
        }
        info.format = format;
    }
    // An uncompressed file leaves info.format at the value ImageInfo starts with.
    info.isCube = header.cube;
    return true;
}

// The top level of each face must be in the file: the bytes are stored as they are drawn.
bool ddsHolds(const std::uint8_t* bytes, std::size_t size, const ImageInfo& info, std::string& problem)
{
    DdsHeader header;
    std::uint64_t levelBytes = 0;
    if (!readDdsHeader(bytes, size, header, problem) || !ddsTopLevelBytes(header, info, levelBytes, problem))
        return false;
    const std::uint64_t faces = info.isCube ? CUBE_FACES : 1;
    // Smaller mip levels are not counted, so this is a lower bound. A 256 x 256 Dxt5 cube needs 64
    // x 64 blocks of 16 bytes, 65536 a face and 393216 for six, after the header.
    return holds("DDS", size, DdsHeader::END + faces * levelBytes, size, info, problem);
}

bool readPng(const std::uint8_t* bytes, std::size_t size, ImageInfo& info, std::string& problem)
{
    // 26 bytes reach through the bit depth and colour type at offsets 24 and 25, which pngHolds
    // reads without a length check of its own. The name IHDR stands at 12, after the 8-byte
    // signature and the chunk's 4-byte length.
    if (size < 26 || std::memcmp(bytes + 12, "IHDR", 4) != 0) {
        problem = "PNG header cut short";
        return false;
    }
    info.fileType = ImageInfo::FileType::Png;
    info.width = readBe32(bytes + 16);
    info.height = readBe32(bytes + 20);
    return true;
}

// The filtered rows DEFLATE unpacks, one filter byte and the packed pixels each, at the least.
bool pngHolds(const std::uint8_t* bytes, std::size_t size, const ImageInfo& info, std::string& problem)
{
    const std::uint64_t bitDepth = bytes[24];
    const std::uint8_t colourType = bytes[25];
    std::uint64_t channels = 0;
    switch (colourType) {
    case 0: // grey
    case 3: // palette
        channels = 1;
        break;
    case 4: // grey and alpha
        channels = 2;
        break;
    case 2: // red, green, blue
        channels = 3;
        break;
    case 6: // red, green, blue and alpha
        channels = 4;
        break;
    default:
        problem = "PNG with colour type " + std::to_string(colourType);
        return false;
    }
    // Pixels are packed across byte borders and the row is rounded up to whole bytes: 10 grey
    // pixels of 1 bit take 2 bytes, 3 with the filter byte.
    const std::uint64_t rowBytes = 1 + (std::uint64_t{info.width} * channels * bitDepth + 7) / 8;
    return holds("PNG", size, rowBytes * info.height, std::uint64_t{size} * PNG_MAX_EXPANSION, info, problem);
}

// C0 to CF are start-of-frame markers, except C4 (Huffman tables), C8 (reserved) and CC
// (arithmetic coding conditions), whose segments do not hold a picture size.
bool isJpegFrameMarker(std::uint8_t marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks from segment to segment until a frame header gives the size. It sets no reason on failure;
// readHeader supplies one for all its exits.
bool readJpeg(const std::uint8_t* bytes, std::size_t size, ImageInfo& info)
{
    // Skips the two-byte start-of-image marker that readHeader has matched.
    std::size_t position = 2;
    while (position + 4 <= size) {
        if (bytes[position] != 0xFF)
            return false;
        const std::uint8_t marker = bytes[position + 1];
        if (marker == 0xFF) { // fill byte
            ++position;
            continue;
        }
        const std::uint32_t length = readBe16(bytes + position + 2);
        // The length counts its own two bytes, so a smaller value is malformed.
        if (length < 2)
            return false;
        if (isJpegFrameMarker(marker)) {
            // The size ends 9 bytes into the segment: marker 2, length 2, precision 1, height 2,
            // width 2.
            if (position + 9 > size)
                return false;
            info.fileType = ImageInfo::FileType::Jpeg;
            info.height = readBe16(bytes + position + 5);
            info.width = readBe16(bytes + position + 7);
            return true;
        }
        // The marker is not part of the length: a length of 16 moves 18 bytes on. A length beyond
        // the file ends the loop.
        position += 2 + length;
    }
    return false;
}

bool readBmp(const std::uint8_t* bytes, std::size_t size, ImageInfo& info, std::string& problem)
{
    // 34 bytes reach to the end of the compression field at offset 30, which bmpHolds reads
    // without checking again.
    if (size < 34) {
        problem = "BMP header cut short";
        return false;
    }
    const auto width = static_cast<std::int32_t>(readLe32(bytes + 18));
    const auto height = static_cast<std::int32_t>(readLe32(bytes + 22));
    // INT32_MIN has no positive counterpart, so negating it below would overflow.
    if (width <= 0 || height == 0 || height == INT32_MIN) {
        problem = "BMP with an impossible size";
        return false;
    }
    info.fileType = ImageInfo::FileType::Bmp;
    info.width = static_cast<std::uint32_t>(width);
    info.height = static_cast<std::uint32_t>(height < 0 ? -height : height); // negative: stored top-down
    return true;
}

// Uncompressed rows are stored whole, each padded to four bytes.
bool bmpHolds(const std::uint8_t* bytes, std::size_t size, const ImageInfo& info, std::string& problem)
{
    const std::uint64_t bitCount = readLe16(bytes + 28);
    const std::uint32_t compression = readLe32(bytes + 30);
    // Run-length rows have no fixed size, so these are judged by pixel count before the row
    // arithmetic below.
    if (compression == BMP_RLE8 || compression == BMP_RLE4)
        return holds("BMP", size, pixelsOf(info), std::uint64_t{size} * BMP_RLE_PIXELS_PER_BYTE, info, problem);
    if ((compression != BMP_RGB && compression != BMP_BITFIELDS) || bitCount == 0 || bitCount > 32) {
        problem = "BMP with compression " + std::to_string(compression) + " and " + std::to_string(bitCount) +
                  " bits a pixel";
        return false;
    }
    // Rounds the row's bits up to whole 32-bit units: 3 pixels of 24 bits are 72 bits, which
    // become 3 units or 12 bytes.
    const std::uint64_t rowBytes = (std::uint64_t{info.width} * bitCount + 31) / 32 * 4;
    return holds("BMP", size, rowBytes * info.height, size, info, problem);
}

bool readGif(const std::uint8_t* bytes, std::size_t size, ImageInfo& info, std::string& problem)
{
    if (size < 10) {
        problem = "GIF header cut short";
        return false;
    }
    info.fileType = ImageInfo::FileType::Gif;
    // This is the size of the logical screen, which directly follows the six-byte signature.
    info.width = readLe16(bytes + 6);
    info.height = readLe16(bytes + 8);
    return true;
}

// Chooses the reader by signature alone. The reader it calls sets info.fileType, on which
// fileHolds later switches, and checks that the header fields both of them need are present.
bool readHeader(const std::uint8_t* bytes, std::size_t size, ImageInfo& info, std::string& problem)
{
    if (startsWith(bytes, size, "DDS ", 4))
        return readDds(bytes, size, info, problem);
    if (startsWith(bytes, size, "\x89PNG\r\n\x1a\n", 8))
        return readPng(bytes, size, info, problem);
    if (startsWith(bytes, size, "\xFF\xD8", 2)) {
        const bool read = readJpeg(bytes, size, info);
        if (!read)
            problem = "JPEG without a readable frame header";
        return read;
    }
    if (startsWith(bytes, size, "BM", 2))
        return readBmp(bytes, size, info, problem);
    if (startsWith(bytes, size, "GIF87a", 6) || startsWith(bytes, size, "GIF89a", 6))
        return readGif(bytes, size, info, problem);
    problem = "unknown image format";
    return false;
}

// Whether the file's bytes can hold the size its header states, by the densest coding of its format.
bool fileHolds(const std::uint8_t* bytes, std::size_t size, const ImageInfo& info, std::string& problem)
{
    switch (info.fileType) {
    case ImageInfo::FileType::Dds:
        return ddsHolds(bytes, size, info, problem);
    case ImageInfo::FileType::Png:
        return pngHolds(bytes, size, info, problem);
    case ImageInfo::FileType::Jpeg:
        return holds("JPEG", size, pixelsOf(info), std::uint64_t{size} * JPEG_PIXELS_PER_BYTE, info, problem);
    case ImageInfo::FileType::Bmp:
        return bmpHolds(bytes, size, info, problem);
    case ImageInfo::FileType::Gif:
        return holds("GIF", size, pixelsOf(info), std::uint64_t{size} * GIF_PIXELS_PER_BYTE, info, problem);
    }
    return false;
}

} // namespace

// On success info is replaced as a whole; on failure it stays as it was and problem tells why.
// Null or empty input is an invalid call, while bytes that cannot be accepted are invalid data.
Result readImageInfo(const std::uint8_t* bytes, std::size_t size, ImageInfo& info, std::string& problem)
{
    if (bytes == nullptr || size == 0) {
        problem = "no image bytes";
        return Result::InvalidCall;
    }
    ImageInfo read;
    if (!readHeader(bytes, size, read, problem))
        return Result::InvalidData;
    // Zero must be refused here, since a picture without pixels needs next to no bytes and could
    // pass fileHolds.
    if (read.width == 0 || read.height == 0 || read.width > MAX_TEXTURE_SIZE || read.height > MAX_TEXTURE_SIZE) {
        problem = "impossible image size " + std::to_string(read.width) + " x " + std::to_string(read.height);
        return Result::InvalidData;
    }
    // A 256 x 64 picture has at most 9 levels, so a header stating 10 is refused.
    if (read.mipLevels > GpuTexture::fullChainLength(read.width, read.height)) {
        problem = "more mip levels than " + std::to_string(read.width) + " x " + std::to_string(read.height) + " has";
        return Result::InvalidData;
    }
    // Comes last because its arithmetic relies on the size limit above.
    if (!fileHolds(bytes, size, read, problem))
        return Result::InvalidData;
    info = read;
    return Result::Ok;
}

// For callers that need only the result; the reason is dropped.
Result readImageInfo(const std::uint8_t* bytes, std::size_t size, ImageInfo& info)
{
    std::string problem;
    return readImageInfo(bytes, size, info, problem);
}

namespace {

// A texture just made takes the file's pixels; only a loaded one is handed out.
Result loadFileInto(Device& device, std::shared_ptr<GpuTexture> texture, const std::uint8_t* bytes, std::size_t size,
                    std::shared_ptr<GpuTexture>& out)
{
    const Result loaded = device.loadImage(*texture, bytes, size);
    if (failed(loaded))
        return loaded;
    out = std::move(texture);
    return Result::Ok;
}

} // namespace

// Makes a flat texture with the file's own size, mip count and format. problem is filled when the
// file is refused, but not when the device fails to create or load the texture.
Result createTextureFromFileInMemory(Device& device, const std::uint8_t* bytes, std::size_t size,
                                     std::shared_ptr<GpuTexture>& out, std::string& problem)
{
    ImageInfo info;
    const Result result = readImageInfo(bytes, size, info, problem);
    if (failed(result))
        return result;
    if (info.isCube) {
        problem = "a cube map where a flat texture belongs";
        return Result::InvalidData;
    }
    std::shared_ptr<GpuTexture> texture;
    const Result made = device.createTexture(info.width, info.height, info.mipLevels, 0, info.format, Pool::Managed,
                                             texture);
    if (failed(made))
        return made;
    return loadFileInto(device, std::move(texture), bytes, size, out);
}

// Takes pixels already unpacked, so readImageInfo and its size limits play no part. The texture
// gets a single level, and out is left alone if creating or loading fails.
Result createTextureFromImage(Device& device, const Image& image, std::shared_ptr<GpuTexture>& out)
{
    std::shared_ptr<GpuTexture> texture;
    const Result made = device.createTexture(image.width, image.height, 1, 0, Format::A8R8G8B8, Pool::Managed, texture);
    if (failed(made))
        return made;
    const Result loaded = device.loadPixels(*texture, image);
    if (failed(loaded))
        return loaded;
    out = std::move(texture);
    return Result::Ok;
}

// The cube counterpart of createTextureFromFileInMemory; each of the two refuses the files the
// other takes.
Result createCubeTextureFromFileInMemory(Device& device, const std::uint8_t* bytes, std::size_t size,
                                         std::shared_ptr<GpuTexture>& out, std::string& problem)
{
    ImageInfo info;
    const Result result = readImageInfo(bytes, size, info, problem);
    if (failed(result))
        return result;
    // The faces must be square because createCubeTexture is given one edge length, the width, for
    // both directions.
    if (!info.isCube || info.width != info.height) {
        problem = info.isCube ? "a cube map that is not square" : "no cube map";
        return Result::InvalidData;
    }
    std::shared_ptr<GpuTexture> texture;
    const Result made = device.createCubeTexture(info.width, info.mipLevels, 0, info.format, Pool::Managed, texture);
    if (failed(made))
        return made;
    return loadFileInto(device, std::move(texture), bytes, size, out);
}

} // namespace platform::gfx
