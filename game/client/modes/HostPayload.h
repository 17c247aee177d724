#pragma once

#include "game/shared/RecordStream.h"

namespace tamsic::network {
class NetworkMessage;
}

namespace qv {

// Whether a payload the host sent a mode was whole and valid; one that was not gets one Error line
// naming the handler ("Class::method()") and the reason, and the handler drops it.
bool acceptHostPayload(const RecordStream& read, const char* handler);

// Reads a host's payload for a mode's handler, as acceptHostPayload judges it.
template <typename Payload>
bool readHostPayload(const tamsic::network::NetworkMessage& message, Payload& payload, const char* handler)
{
    return acceptHostPayload(readMessage(message, payload), handler);
}

} // namespace qv
