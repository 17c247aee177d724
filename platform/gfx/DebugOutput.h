#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform::gfx {

// Whether the drawing side's own messages about the calls made are asked for.
enum class DebugOutput : std::uint8_t { Off, On };

// How much a message of the drawing side matters, least first.
enum class DebugSeverity : std::uint8_t { Notification, Low, Medium, High };

// Hears each message of the drawing side once.
using DebugListener = std::function<void(DebugSeverity severity, const std::string& message)>;

} // namespace platform::gfx
