#pragma once

#include <cstdint>
#include <string>

namespace platform::net {

// Process-wide transport settings.

// Where a ping to "255.255.255.255" really goes. The game keeps the limited broadcast address; tests
// use 127.255.255.255, which reaches every socket bound on the loopback network and nothing else.
void setBroadcastTarget(const std::string& dottedAddress);
const std::string& getBroadcastTarget();

// How long a connection (or an attempt) may go unanswered before it counts as lost; applies to
// connections made after the call. Default 10 s.
void setConnectionTimeout(std::uint32_t milliseconds);
std::uint32_t getConnectionTimeout();

} // namespace platform::net
