#pragma once

#include <filesystem>
#include <string>

#ifndef QV_SOURCE_DIR
#error "Tests that use the game's data files define QV_SOURCE_DIR as the project's source folder"
#endif

namespace testsupport {

// Copies a file of the project's data folder (such as "data/shaders/error_effect.fx") to the same
// relative path under the working directory, where the engine looks for it.
inline void copyGameDataFile(const std::string& relativePath)
{
    const std::filesystem::path target(relativePath);
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(std::filesystem::path(QV_SOURCE_DIR) / relativePath, target,
                               std::filesystem::copy_options::overwrite_existing);
}

// The error texture and error effect every resource manager loads first.
inline void copyErrorResources()
{
    copyGameDataFile("data/textures/error_texture.dds");
    copyGameDataFile("data/shaders/error_effect.fx");
}

} // namespace testsupport
