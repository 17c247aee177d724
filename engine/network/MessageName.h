#pragma once

#include "engine/network/HashString.h"

#include <cstdint>
#include <string_view>

namespace tamsic::network {

// One message of a protocol: its name and its id, the hash of the name.
struct MessageName {
    std::string_view name;
    std::uint32_t id;
};

} // namespace tamsic::network

// A protocol lists its messages once, as a macro taking another macro that it applies to each name:
//     #define MY_MESSAGES(X) X(My_First) X(My_Second)
// MY_MESSAGES(TAMSIC_MESSAGE_ID) then declares one id constant per message, named as the message,
// and { MY_MESSAGES(TAMSIC_MESSAGE_NAME) } is the protocol's table of names and ids.
#define TAMSIC_MESSAGE_ID(name) inline constexpr std::uint32_t name = ::tamsic::network::hashString(#name);
#define TAMSIC_MESSAGE_NAME(name) ::tamsic::network::MessageName{#name, name},
