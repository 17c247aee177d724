#pragma once

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

// A movie file in the player's text format, for tests that write their own movies.
struct MovieSpec {
    std::int32_t width = 512;
    std::int32_t height = 256;
    float rate = 25.0f;
    std::int32_t frames = 10;
    bool visible = true;
    std::string body; // body lines, each ending in '\n'
    bool compressed = false;
};

inline std::string zlibCompress(const std::string& text)
{
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                  static_cast<uLong>(text.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

// The header lines up to, not including, the body line.
inline std::string movieHeader(const MovieSpec& spec)
{
    std::string rate = std::to_string(spec.rate);
    return "QVMOVIE 1\nsize " + std::to_string(spec.width) + " " + std::to_string(spec.height) + "\nrate " + rate +
           "\nframes " + std::to_string(spec.frames) + "\nvisible " + (spec.visible ? "1" : "0") + "\n";
}

inline std::string movieText(const MovieSpec& spec)
{
    if (!spec.compressed)
        return movieHeader(spec) + "body text\n" + spec.body;
    return movieHeader(spec) + "body zlib " + std::to_string(spec.body.size()) + "\n" + zlibCompress(spec.body);
}

inline std::vector<std::uint8_t> movieBytes(const MovieSpec& spec)
{
    const std::string text = movieText(spec);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

inline void writeTextFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

inline void writeMovie(const std::string& path, const MovieSpec& spec) { writeTextFile(path, movieText(spec)); }

} // namespace testsupport
