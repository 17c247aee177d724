#pragma once

#include "engine/core/Log.h"
#include "game/shared/RecordStream.h"

namespace tamsic::network {
class NetworkMessage;
}

namespace qv {

// Whether a payload the host sent was whole and valid; one that was not gets one line at the given
// level naming the handler ("Class::method()") and the reason, and the handler drops it.
bool acceptHostPayload(const RecordReader& read, const char* handler, tamsic::util::LogLevel level);

// Reads a payload the host sent to a client's handler, as acceptHostPayload judges it. The game modes
// log a dropped payload as an Error; the lobby's client, which outlives a broken match, as a Warning.
template <typename Payload>
bool readHostPayload(const tamsic::network::NetworkMessage& message, Payload& payload, const char* handler,
                     tamsic::util::LogLevel level = tamsic::util::LogLevel::Error)
{
    return acceptHostPayload(readMessage(message, payload), handler, level);
}

} // namespace qv
