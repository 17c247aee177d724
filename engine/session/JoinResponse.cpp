/*
 * Writes and reads the host's answer to a join request. A result byte comes first and decides
 * whether the room and its players follow, so both methods branch on it at the same point.
 */
#include "engine/session/JoinResponse.h"

#include "engine/session/PayloadReader.h"
#include "engine/session/SessionMessageIds.h"

namespace tamsic::session {

network::NetworkMessage JoinResponse::toMessage() const
{
    network::NetworkMessage message(msg::Session_PlayerJoinResponse, 0, 0, nullptr, 0);
    message.writeInt8(static_cast<std::int8_t>(result));
    if (result != JOIN_ADMITTED)
        return message;
    message.writeBool(connectToAllPlayers);
    player.write(message);
    message.writeInt32(maxPlayers);
    message.writeInt32(static_cast<std::int32_t>(otherPlayers.size()));
    for (const PlayerRecord& other : otherPlayers)
        other.write(message);
    return message;
}

bool JoinResponse::read(const network::NetworkMessage& message)
{
    PayloadReader reader(message);
    std::uint8_t code = 0;
    // The byte is read as unsigned, so a negative code such as -1 arrives as 255 and is refused
    // with the other unknown ones.
    if (!reader.readUInt8(code) || code > JOIN_INVALID_VERSION)
        return false;
    result = static_cast<JoinResult>(code);
    // Cleared before the early return, so a refusal read into a used object keeps no players from
    // an earlier answer.
    otherPlayers.clear();
    if (result != JOIN_ADMITTED)
        return true;

    std::int32_t count = 0;
    if (!reader.readBool(connectToAllPlayers) || !player.read(reader) || !reader.readInt32(maxPlayers)
        || !reader.readInt32(count))
        return false;
    // The others and the new player together fit the room.
    if (maxPlayers < MIN_SESSION_PLAYERS || maxPlayers > MAX_SESSION_PLAYERS || count < 0 || count >= maxPlayers)
        return false;
    // The check above caps this at 15 records.
    otherPlayers.resize(static_cast<std::size_t>(count));
    for (PlayerRecord& other : otherPlayers) {
        if (!other.read(reader))
            return false;
    }
    return true;
}

} // namespace tamsic::session
