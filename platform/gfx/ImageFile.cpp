#include "platform/gfx/ImageFile.h"

#include "platform/gfx/Device.h"
#include "platform/gfx/GpuTexture.h"

#include <cstring>

namespace platform::gfx {

namespace {

constexpr std::uint32_t MAX_TEXTURE_SIZE = 16384;

constexpr std::size_t DDS_HEADER_END = 128;
constexpr std::uint32_t DDS_PIXEL_FORMAT_FOURCC = 0x4;
constexpr std::uint32_t DDS_CAPS2_CUBEMAP = 0x200;

std::uint32_t readLe32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint32_t readLe16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8); }

std::uint32_t readBe32(const std::uint8_t* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

std::uint32_t readBe16(const std::uint8_t* p) { return (static_cast<std::uint32_t>(p[0]) << 8) | static_cast<std::uint32_t>(p[1]); }

bool startsWith(const std::uint8_t* bytes, std::size_t size, const char* magic, std::size_t length)
{
    return size >= length && std::memcmp(bytes, magic, length) == 0;
}

bool readDds(const std::uint8_t* bytes, std::size_t size, ImageInfo& info)
{
    if (size < DDS_HEADER_END || readLe32(bytes + 4) != 124)
        return false;
    info.fileType = ImageInfo::FileType::Dds;
    info.height = readLe32(bytes + 12);
    info.width = readLe32(bytes + 16);
    info.mipLevels = readLe32(bytes + 28);
    const std::uint32_t pixelFlags = readLe32(bytes + 80);
    const std::uint32_t fourCc = readLe32(bytes + 84);
    if ((pixelFlags & DDS_PIXEL_FORMAT_FOURCC) != 0) {
        const Format format = static_cast<Format>(fourCc);
        if (format != Format::Dxt1 && format != Format::Dxt3 && format != Format::Dxt5)
            return false;
        info.format = format;
    }
    info.isCube = (readLe32(bytes + 112) & DDS_CAPS2_CUBEMAP) != 0;
    return true;
}

bool readPng(const std::uint8_t* bytes, std::size_t size, ImageInfo& info)
{
    if (size < 24 || std::memcmp(bytes + 12, "IHDR", 4) != 0)
        return false;
    info.fileType = ImageInfo::FileType::Png;
    info.width = readBe32(bytes + 16);
    info.height = readBe32(bytes + 20);
    return true;
}

bool isJpegFrameMarker(std::uint8_t marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool readJpeg(const std::uint8_t* bytes, std::size_t size, ImageInfo& info)
{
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
        if (length < 2)
            return false;
        if (isJpegFrameMarker(marker)) {
            if (position + 9 > size)
                return false;
            info.fileType = ImageInfo::FileType::Jpeg;
            info.height = readBe16(bytes + position + 5);
            info.width = readBe16(bytes + position + 7);
            return true;
        }
        position += 2 + length;
    }
    return false;
}

bool readBmp(const std::uint8_t* bytes, std::size_t size, ImageInfo& info)
{
    if (size < 26)
        return false;
    const auto width = static_cast<std::int32_t>(readLe32(bytes + 18));
    const auto height = static_cast<std::int32_t>(readLe32(bytes + 22));
    if (width <= 0 || height == 0 || height == INT32_MIN)
        return false;
    info.fileType = ImageInfo::FileType::Bmp;
    info.width = static_cast<std::uint32_t>(width);
    info.height = static_cast<std::uint32_t>(height < 0 ? -height : height); // negative: stored top-down
    return true;
}

bool readGif(const std::uint8_t* bytes, std::size_t size, ImageInfo& info)
{
    if (size < 10)
        return false;
    info.fileType = ImageInfo::FileType::Gif;
    info.width = readLe16(bytes + 6);
    info.height = readLe16(bytes + 8);
    return true;
}

bool readHeader(const std::uint8_t* bytes, std::size_t size, ImageInfo& info)
{
    if (startsWith(bytes, size, "DDS ", 4))
        return readDds(bytes, size, info);
    if (startsWith(bytes, size, "\x89PNG\r\n\x1a\n", 8))
        return readPng(bytes, size, info);
    if (startsWith(bytes, size, "\xFF\xD8", 2))
        return readJpeg(bytes, size, info);
    if (startsWith(bytes, size, "BM", 2))
        return readBmp(bytes, size, info);
    if (startsWith(bytes, size, "GIF87a", 6) || startsWith(bytes, size, "GIF89a", 6))
        return readGif(bytes, size, info);
    return false;
}

} // namespace

Result readImageInfo(const std::uint8_t* bytes, std::size_t size, ImageInfo& info)
{
    if (bytes == nullptr || size == 0)
        return Result::InvalidCall;
    ImageInfo read;
    if (!readHeader(bytes, size, read))
        return Result::InvalidData;
    if (read.width == 0 || read.height == 0 || read.width > MAX_TEXTURE_SIZE || read.height > MAX_TEXTURE_SIZE)
        return Result::InvalidData;
    if (read.mipLevels > GpuTexture::fullChainLength(read.width, read.height))
        return Result::InvalidData;
    info = read;
    return Result::Ok;
}

Result createTextureFromFileInMemory(Device& device, const std::uint8_t* bytes, std::size_t size,
                                     std::shared_ptr<GpuTexture>& out)
{
    ImageInfo info;
    const Result result = readImageInfo(bytes, size, info);
    if (failed(result))
        return result;
    if (info.isCube)
        return Result::InvalidData;
    std::shared_ptr<GpuTexture> texture;
    const Result made = device.createTexture(info.width, info.height, info.mipLevels, 0, info.format, Pool::Managed,
                                             texture);
    if (failed(made))
        return made;
    const Result loaded = device.loadImage(*texture, bytes, size);
    if (failed(loaded))
        return loaded;
    out = std::move(texture);
    return Result::Ok;
}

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

Result createCubeTextureFromFileInMemory(Device& device, const std::uint8_t* bytes, std::size_t size,
                                         std::shared_ptr<GpuTexture>& out)
{
    ImageInfo info;
    const Result result = readImageInfo(bytes, size, info);
    if (failed(result))
        return result;
    if (!info.isCube || info.width != info.height)
        return Result::InvalidData;
    std::shared_ptr<GpuTexture> texture;
    const Result made = device.createCubeTexture(info.width, info.mipLevels, 0, info.format, Pool::Managed, texture);
    if (failed(made))
        return made;
    const Result loaded = device.loadImage(*texture, bytes, size);
    if (failed(loaded))
        return loaded;
    out = std::move(texture);
    return Result::Ok;
}

} // namespace platform::gfx
