#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Tiny image files whose headers claim far more pixels than their bytes can hold, made here so the
// loaders can be shown to refuse them before allocating anything for the pixels. The PNG and JPEG
// ones are well-formed up to their pixel data, so the decoding libraries would take their sizes.
namespace hostile {

inline constexpr std::uint32_t CLAIMED_EDGE = 16384;

inline void putBe32(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

inline void putLe32At(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void append(std::vector<std::uint8_t>& bytes, const std::string& text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
}

inline std::uint32_t crc32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void pngChunk(std::vector<std::uint8_t>& bytes, const std::string& type, const std::string& data)
{
    putBe32(bytes, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = bytes.size();
    append(bytes, type + data);
    putBe32(bytes, crc32(bytes.data() + start, bytes.size() - start));
}

// An RGBA PNG with its header, a few bytes of compressed data and its end.
inline std::vector<std::uint8_t> png(std::uint32_t edge = CLAIMED_EDGE)
{
    std::vector<std::uint8_t> bytes;
    append(bytes, std::string("\x89PNG\r\n\x1a\n", 8));
    std::vector<std::uint8_t> header;
    putBe32(header, edge);
    putBe32(header, edge);
    append(header, std::string("\x08\x06\x00\x00\x00", 5));
    pngChunk(bytes, "IHDR", std::string(header.begin(), header.end()));
    pngChunk(bytes, "IDAT", std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9));
    pngChunk(bytes, "IEND", "");
    return bytes;
}

// A grey baseline JPEG: quantization and Huffman tables, the frame, one scan of a few bytes, the end.
inline std::vector<std::uint8_t> jpeg(std::uint32_t edge = CLAIMED_EDGE)
{
    std::vector<std::uint8_t> bytes = {0xFF, 0xD8};
    append(bytes, std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01'));
    const auto high = static_cast<char>(edge >> 8);
    const auto low = static_cast<char>(edge & 0xFF);
    append(bytes, std::string("\xFF\xC0\x00\x0B\x08", 5) + high + low + high + low + std::string("\x01\x01\x11\x00", 4));
    // One code of one bit for each table: a DC difference of 0, and the end of a block.
    for (const char tableClass : {'\x00', '\x10'})
        append(bytes, std::string("\xFF\xC4\x00\x14", 4) + tableClass + '\x01' + std::string(15, '\x00') + '\x00');
    append(bytes, std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10));
    append(bytes, std::string(8, '\x00'));
    append(bytes, std::string("\xFF\xD9", 2));
    return bytes;
}

// A DDS header alone: uncompressed 32 bits a pixel, DXT5, or a cube map.
inline std::vector<std::uint8_t> dds(std::uint32_t edge, std::uint32_t fourCc, bool cube)
{
    std::vector<std::uint8_t> bytes(128, 0);
    bytes[0] = 'D';
    bytes[1] = 'D';
    bytes[2] = 'S';
    bytes[3] = ' ';
    putLe32At(bytes, 4, 124);
    putLe32At(bytes, 12, edge);
    putLe32At(bytes, 16, edge);
    putLe32At(bytes, 76, 32);
    putLe32At(bytes, 80, fourCc != 0 ? 0x4 : 0x41);
    putLe32At(bytes, 84, fourCc);
    putLe32At(bytes, 88, fourCc != 0 ? 0 : 32);
    putLe32At(bytes, 112, cube ? 0xFE00 : 0);
    return bytes;
}

// An uncompressed 24-bit BMP header without its rows.
inline std::vector<std::uint8_t> bmp(std::uint32_t edge)
{
    std::vector<std::uint8_t> bytes(54, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    putLe32At(bytes, 10, 54);
    putLe32At(bytes, 14, 40);
    putLe32At(bytes, 18, edge);
    putLe32At(bytes, 22, edge);
    bytes[26] = 1;
    bytes[28] = 24;
    return bytes;
}

// A GIF's screen of the given size and a handful of bytes.
inline std::vector<std::uint8_t> gif(std::uint32_t edge)
{
    std::vector<std::uint8_t> bytes;
    append(bytes, "GIF89a");
    for (int i = 0; i < 2; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(edge));
        bytes.push_back(static_cast<std::uint8_t>(edge >> 8));
    }
    append(bytes, std::string("\x00\x00\x00\x3B", 4));
    return bytes;
}

} // namespace hostile

struct HostileImage {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

// One or more for each format the texture loader reads; the cube map holds one face of six.
inline std::vector<HostileImage> hostileImages()
{
    const std::uint32_t cubeEdge = 256;
    std::vector<std::uint8_t> cube = hostile::dds(cubeEdge, 0, true);
    cube.resize(cube.size() + std::size_t{cubeEdge} * cubeEdge * 4, 0x7F);
    return {
        {"png", hostile::png()},
        {"jpeg", hostile::jpeg()},
        {"small jpeg", hostile::jpeg(2048)},
        {"dds", hostile::dds(4096, 0, false)},
        {"dxt5 dds", hostile::dds(4096, 0x35545844, false)},
        {"cube dds", cube},
        {"bmp", hostile::bmp(16000)},
        {"gif", hostile::gif(16000)},
    };
}

} // namespace testsupport
