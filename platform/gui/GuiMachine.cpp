/*
 * One process-wide instance, made on first use; reset assigns defaults over it.
 */
#include "platform/gui/GuiMachine.h"

namespace platform::gui {

GuiMachine& GuiMachine::current()
{
    static GuiMachine machine;
    return machine;
}

void GuiMachine::reset() { current() = GuiMachine(); }

} // namespace platform::gui
