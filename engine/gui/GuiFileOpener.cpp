#include "engine/gui/GuiFileOpener.h"

#include "platform/os/File.h"

#include <array>

namespace tamsic::gui {

bool GuiFileOpener::openFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes)
{
    using namespace platform::os;
    const FileHandle file = platform::os::openFile(path, FileAccess::Read, FileShare::Read);
    if (file == INVALID_FILE_HANDLE)
        return false;
    bytes.clear();
    std::array<std::uint8_t, 16384> chunk{};
    // One chunk past the limit is enough for the loader to see the file is too large.
    while (bytes.size() <= maxBytes) {
        const std::size_t count = readFile(file, chunk.data(), chunk.size());
        if (count == 0)
            break;
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(count));
    }
    closeFile(file);
    return true;
}

} // namespace tamsic::gui
