/*
 * Decides whether a client's request may reach its handler: the sender is checked against a right,
 * and the reader's verdict on the message is passed on with a log line when it is bad.
 */
#include "game/shared/ClientRequest.h"

#include "engine/core/Log.h"
#include "engine/network/NetworkMessage.h"
#include "game/shared/Player.h"

namespace qv {

using tamsic::util::log;
using tamsic::util::LogLevel;

bool acceptClientSender(const Player* sender, const Player* hostPlayer, RequestRight right, const char* handler)
{
    if (sender == nullptr) {
        log(LogLevel::Warning, handler, " - request from a sender who is not a player dropped");
        return false;
    }
    switch (right) {
    case RequestRight::AnyPlayer:
        return true;
    case RequestRight::PlayerInLobby:
        // The flags must equal the lobby state exactly, so one further flag means refusal; the
        // ability case needs only one bit in common with its mask.
        if (sender->getStateFlags() == PLAYER_STATE_IN_LOBBY)
            return true;
        log(LogLevel::Warning, handler, " - request outside the lobby dropped: ", sender->getName());
        return false;
    case RequestRight::HostPlayer:
        // Compares addresses; a null host matches nobody, as a null sender has already returned.
        if (sender == hostPlayer)
            return true;
        log(LogLevel::Error, handler, " - invalid request, player is not host.");
        return false;
    case RequestRight::AbilityUser:
        return (sender->getStateFlags() & PLAYER_STATE_MAY_USE_ABILITIES) != 0;
    }
    return false;
}

bool acceptClientRequest(const RecordReader& read, const tamsic::network::NetworkMessage& message, const char* handler)
{
    if (!read.isValid())
        log(LogLevel::Warning, handler, " - request dropped: ", read.getReason(), " (from ", message.getSender(), ")");
    return read.isValid();
}

} // namespace qv
