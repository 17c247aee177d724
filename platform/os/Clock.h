#pragma once

#include <cstdint>

namespace platform::os {

// Milliseconds of a monotonic clock, wrapping at 32 bits like the system timer the game was
// designed around: differences taken in unsigned 32-bit arithmetic stay right across the wrap.
std::uint32_t clockMilliseconds();

// Gives up the processor for at least the given time; 0 only yields.
void sleepMilliseconds(std::uint32_t milliseconds);

} // namespace platform::os
