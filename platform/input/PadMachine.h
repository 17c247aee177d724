#pragma once

#include "platform/input/Pads.h"

#include <cstdint>

// The pads plugged into the headless machine: tests plug and unplug them, move their buttons, triggers
// and sticks, queue strokes, and read back what the motors were told.
namespace platform::input::padMachine {

void plug(std::int32_t pad);
void unplug(std::int32_t pad);
void setReading(std::int32_t pad, const PadReading& reading);
void queueStroke(std::int32_t pad, const PadStroke& stroke);

struct MotorSpeeds {
    std::uint16_t left = 0;
    std::uint16_t right = 0;
    std::int32_t commands = 0; // how many times the motors were set
};
MotorSpeeds motors(std::int32_t pad);
bool isEnabled();

// Unplugs every pad and forgets every reading, stroke and motor command.
void reset();

} // namespace platform::input::padMachine
