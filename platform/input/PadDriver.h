#pragma once

#include "platform/input/Pads.h"

#include <cstdint>

namespace platform::input {

// A source of real pads behind the pad interface. While one is installed (PadDriverScope) every call
// of Pads.h goes to it instead of the headless machine.
class PadDriver {
public:
    PadDriver() = default;
    virtual ~PadDriver() = default;
    PadDriver(const PadDriver&) = delete;
    PadDriver& operator=(const PadDriver&) = delete;

    virtual void enable(bool enabled) = 0;
    // Brings plugs, unplugs, readings and strokes up to date; called once a step.
    virtual void poll() = 0;
    virtual PadResult read(std::int32_t pad, PadReading& reading) = 0;
    virtual PadResult readStroke(std::int32_t pad, PadStroke& stroke) = 0;
    virtual PadResult setMotors(std::int32_t pad, std::uint16_t leftSpeed, std::uint16_t rightSpeed) = 0;
};

} // namespace platform::input
