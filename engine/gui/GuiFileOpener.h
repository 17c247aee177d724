#pragma once

#include "platform/gui/FileOpener.h"

namespace tamsic::gui {

// Reads movie files from disk for the loader, sharing them for reading only.
class GuiFileOpener : public platform::gui::FileOpener {
public:
    bool openFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes) override;
};

} // namespace tamsic::gui
