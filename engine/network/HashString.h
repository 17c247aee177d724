#pragma once

#include <cstdint>
#include <string_view>

namespace tamsic::network {

// Message ids are this 32-bit hash of the message name. It must stay 32-bit on every platform:
// peers compare the ids, so a wider hash (as a 64-bit size_t would give) breaks the protocol.
constexpr std::uint32_t hashString(std::string_view name)
{
    std::uint32_t seed = 0;
    for (const char c : name) {
        // Characters count as signed bytes widened to 32 bits, so names outside ASCII hash alike everywhere.
        const auto value = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(c)));
        seed ^= (seed << 6) + (seed >> 2) + value + 0x9E3779B9u;
    }
    return seed;
}

} // namespace tamsic::network
