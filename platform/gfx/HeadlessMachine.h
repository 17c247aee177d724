#pragma once

#include "platform/gfx/Types.h"

#include <cstdint>
#include <vector>

namespace platform::gfx {

// The machine the headless framework pretends to run on: one adapter with its display modes, the
// multisample types of every settings combination, the device caps, and the framework steps that
// should fail. Process-wide; tests change it before creating a framework and call reset() after.
struct HeadlessMachine {
    std::vector<DisplayMode> displayModes;
    std::vector<std::int32_t> multisampleTypes;
    DeviceCaps caps;
    bool failInit = false;
    bool failCreateWindow = false;
    bool failFindValidSettings = false;
    bool failCreateDeviceFromSettings = false;
    bool failCreateDevice = false;

    static HeadlessMachine& current();
    // Back to the default machine: a few modes at two refresh rates, multisampling 0, 1, 2, 4 and 8.
    static void reset();
};

} // namespace platform::gfx
