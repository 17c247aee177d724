#pragma once

namespace platform::input {

class PadDriver;

// The driver the pad interface goes to; null for the headless machine. Only PadDriverScope sets it.
PadDriver*& installedPadDriver();

} // namespace platform::input
