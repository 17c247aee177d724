/*
 * Reads the view's user data as a GUI pointer and emits the command there; a view with null user
 * data is passed over.
 */
#include "engine/gui/GuiFSCommandHandler.h"

#include "engine/gui/GUI.h"
#include "platform/gui/MovieView.h"

namespace tamsic::gui {

void GuiFSCommandHandler::callback(platform::gui::MovieView& view, const std::string& command,
                                   const std::string& argument)
{
    auto* gui = static_cast<GUI*>(view.getUserData());
    if (gui != nullptr)
        gui->commandSignal.emit(gui, command, argument);
}

} // namespace tamsic::gui
