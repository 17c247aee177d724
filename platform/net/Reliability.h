#pragma once

#include <cstdint>

namespace platform::net {

// How a packet travels. Reliable kinds are delivered whole and in order per channel; the unreliable
// ones may be lost, the sequenced ones drop what arrives after a newer packet.
enum class Reliability : std::uint8_t {
    Unreliable = 0,
    UnreliableSequenced = 1,
    Reliable = 2,
    ReliableOrdered = 3,
    ReliableSequenced = 4,
};

} // namespace platform::net
