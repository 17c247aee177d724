#pragma once

#include "platform/gui/GuiMachine.h"

namespace testsupport {

// What the headless movie player fails at, for as long as it lives: nothing at first, whatever a test
// sets through the guard, and nothing again once the guard goes.
class ScopedGuiMachine {
public:
    ScopedGuiMachine() { platform::gui::GuiMachine::reset(); }
    ~ScopedGuiMachine() { platform::gui::GuiMachine::reset(); }
    ScopedGuiMachine(const ScopedGuiMachine&) = delete;
    ScopedGuiMachine& operator=(const ScopedGuiMachine&) = delete;

    platform::gui::GuiMachine* operator->() const { return &platform::gui::GuiMachine::current(); }
};

} // namespace testsupport
