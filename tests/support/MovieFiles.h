/*
 * Builds a movie file from a MovieSource: header lines, a body line telling how the body is
 * stored, then the body, plain or zlib-compressed. The bytes and the file on disk both come from
 * movieText, so they hold the same content.
 */
#pragma once

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

// A movie file in the player's text format, for tests that write their own movies.
struct MovieSource {
    std::int32_t width = 512;
    std::int32_t height = 256;
    float rate = 25.0f;
    std::int32_t frames = 10;
    bool visible = true;
    std::string body; // body lines, each ending in '\n'
    bool compressed = false;
    std::int32_t version = 1;
};

inline std::string zlibCompress(const std::string& text)
{
    // compressBound gives the worst-case length, so the buffer is large enough; compress2 then
    // sets size to the length used, and out is cut to it.
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                  static_cast<uLong>(text.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

// The header lines up to, not including, the body line.
inline std::string movieHeader(const MovieSource& source)
{
    // std::to_string writes six decimals, so 25.0f becomes "25.000000".
    std::string rate = std::to_string(source.rate);
    return "QVMOVIE " + std::to_string(source.version) + "\nsize " + std::to_string(source.width) + " " + std::to_string(source.height) + "\nrate " + rate +
           "\nframes " + std::to_string(source.frames) + "\nvisible " + (source.visible ? "1" : "0") + "\n";
}

inline std::string movieText(const MovieSource& source)
{
    if (!source.compressed)
        return movieHeader(source) + "body text\n" + source.body;
    // The number is the body's length before compression: "ab\n" gives "body zlib 3", whatever the
    // length of the compressed bytes.
    return movieHeader(source) + "body zlib " + std::to_string(source.body.size()) + "\n" + zlibCompress(source.body);
}

inline std::vector<std::uint8_t> movieBytes(const MovieSource& source)
{
    const std::string text = movieText(source);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

inline void writeTextFile(const std::string& path, const std::string& text)
{
    // Binary mode keeps compressed bytes and line ends unchanged.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // A failed open also ends here, since the stream stays failed.
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

inline void writeMovie(const std::string& path, const MovieSource& source) { writeTextFile(path, movieText(source)); }

} // namespace testsupport
