#pragma once

#include "game/shared/RecordStream.h"

namespace tamsic::network {
class NetworkMessage;
}

namespace qv {

// Whether a request a client sent the host was whole and valid. One that was not gets one Warning
// line, "<handler> - request dropped: <reason> (from <sender>)", and the handler drops it. Everything
// that varies comes after the line's first ": ", so the host's log limiter, which charges the lines a
// handler logs to the sender's connection, counts every refusal of one handler from one connection as
// one kind of line: a client that sends nothing but broken requests gets one line a second per
// handler. A reason is the record's own text with at most a number of the request in it, never a
// client's text, so no line grows with what a client sends.
bool acceptClientRequest(const RecordReader& read, const tamsic::network::NetworkMessage& message, const char* handler);

// Reads the request a client sent to a host's handler ("Class::method()"), as acceptClientRequest
// judges it.
template <typename Payload>
bool readClientRequest(const tamsic::network::NetworkMessage& message, Payload& payload, const char* handler)
{
    return acceptClientRequest(readMessage(message, payload), message, handler);
}

} // namespace qv
