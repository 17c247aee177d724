#pragma once

#include "platform/gfx/Types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform::gfx {

class Device;
class GpuTexture;
struct Image;

// What an image file's header says. Known by their headers: DDS (2-D and cube), PNG, JPEG, BMP, GIF.
struct ImageInfo {
    enum class FileType { Dds, Png, Jpeg, Bmp, Gif };

    FileType fileType = FileType::Dds;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t mipLevels = 0; // 0: the loader builds the full chain
    bool isCube = false;
    Format format = Format::A8R8G8B8;
};

// Reads the header of a whole file held in memory; InvalidData, with the reason in problem, for anything
// unknown, cut short, with a size of 0 or beyond the largest texture, or a size the file cannot hold:
// a DDS file holds the top level of each face as drawn, a BMP its uncompressed rows, and the compressed
// formats no more than their densest coding packs into the file's bytes. Nothing is allocated for the
// stated size before this check.
Result readImageInfo(const std::uint8_t* bytes, std::size_t size, ImageInfo& info, std::string& problem);
Result readImageInfo(const std::uint8_t* bytes, std::size_t size, ImageInfo& info);

// A managed 2-D texture of the image's size; a cube DDS is refused. A device that draws also reads
// the pixels and refuses a file it cannot decode. A refused header's reason is in problem.
Result createTextureFromFileInMemory(Device& device, const std::uint8_t* bytes, std::size_t size,
                                     std::shared_ptr<GpuTexture>& out, std::string& problem);

// A managed 2-D texture of one level holding the image, for pictures made in memory: nothing is
// encoded or decoded on the way.
Result createTextureFromImage(Device& device, const Image& image, std::shared_ptr<GpuTexture>& out);

// A managed cube texture; only a DDS holding a cube map is accepted.
Result createCubeTextureFromFileInMemory(Device& device, const std::uint8_t* bytes, std::size_t size,
                                         std::shared_ptr<GpuTexture>& out, std::string& problem);

} // namespace platform::gfx
