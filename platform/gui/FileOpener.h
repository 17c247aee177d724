#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::gui {

// Reads the movie files the loader asks for; the program supplies it.
class FileOpener {
public:
    virtual ~FileOpener() = default;

    // The whole file; false when it cannot be read. Reading may stop once more than maxBytes are
    // read, since the loader refuses such a file anyway.
    virtual bool openFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes) = 0;
};

} // namespace platform::gui
