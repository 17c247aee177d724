#pragma once

#include "game/shared/RecordStream.h"

#include <cstdint>

namespace tamsic::network {
class NetworkMessage;
}

namespace qv {

class Player;

// Who may make a request of the host. The host states each request's right where it takes the
// request (GameServer::addRequestHandler), and lets a sender through to the handler only with it,
// before the request is read. A connection that is not a player of the match holds no right: it is
// dropped with one Warning line, "<handler> - request from a sender who is not a player dropped". A
// player without the right gets the right's one line. A line names the handler ("Class::method()")
// and nothing a client sent but a player's name.
enum class RequestRight : std::uint8_t {
    // Any player of the match.
    AnyPlayer,
    // A player in the lobby; one in a round with one Warning line,
    // "<handler> - request outside the lobby dropped: <name>".
    PlayerInLobby,
    // The host player; another with one Error line, "<handler> - invalid request, player is not host.".
    HostPlayer,
    // A player who may use abilities now; a request that crossed his death or the round's end on its
    // way is dropped without a line.
    AbilityUser,
};

// Whether the sender (none: a connection that is not a player of the match) holds the right, as
// RequestRight says, with the right's line when he does not.
bool acceptClientSender(const Player* sender, const Player* hostPlayer, RequestRight right, const char* handler);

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
