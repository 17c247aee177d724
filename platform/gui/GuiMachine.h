#pragma once

namespace platform::gui {

// What the headless movie player should fail at; process-wide. Tests set it and call reset() after.
struct GuiMachine {
    bool failCreateRenderer = false;

    static GuiMachine& current();
    static void reset();
};

} // namespace platform::gui
