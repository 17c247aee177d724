#pragma once

#include "platform/gui/CommandHandler.h"

namespace tamsic::gui {

// Hands every command a movie sends to the command signal of the GUI that shows it.
class GuiFSCommandHandler : public platform::gui::CommandHandler {
public:
    void callback(platform::gui::MovieView& view, const std::string& command, const std::string& argument) override;
};

} // namespace tamsic::gui
