#pragma once

#include "support/TestPaths.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testsupport {

// Writes the file whole under a name of this process and renames it into place, so that the tests
// of one binary, which ctest runs side by side in one working directory, never read it half written.
inline bool writeDataFile(const std::string& path, const std::string& bytes)
{
    const std::filesystem::path target(path);
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path());
    const std::string scratch = path + ".writing." + std::to_string(::getpid());
    {
        std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            return false;
    }
    std::error_code error;
    std::filesystem::rename(scratch, target, error);
    return !error;
}

inline std::string readDataFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the file in place through one stream, as a plain program would: a file someone holds open
// stays the same file.
inline void writeFileInPlace(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Copies a file of the project's data folder (such as "data/shaders/error_effect.fx") to the same
// relative path under the working directory, where the engine looks for it.
inline bool copyGameDataFile(const std::string& relativePath)
{
    return writeDataFile(relativePath, readDataFile((std::filesystem::path(QV_SOURCE_DIR) / relativePath).string()));
}

// The error texture and error effect every resource manager loads first.
inline void copyErrorResources()
{
    copyGameDataFile("data/textures/error_texture.dds");
    copyGameDataFile("data/shaders/error_effect.fx");
}

} // namespace testsupport
