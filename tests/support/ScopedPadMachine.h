#pragma once

#include "platform/input/PadMachine.h"

namespace testsupport {

// The headless machine's pads for as long as it lives: none plugged at first, and every pad, reading,
// stroke and motor command a test made forgotten once the guard goes.
class ScopedPadMachine {
public:
    ScopedPadMachine() { platform::input::padMachine::reset(); }
    ~ScopedPadMachine() { platform::input::padMachine::reset(); }
    ScopedPadMachine(const ScopedPadMachine&) = delete;
    ScopedPadMachine& operator=(const ScopedPadMachine&) = delete;
};

} // namespace testsupport
