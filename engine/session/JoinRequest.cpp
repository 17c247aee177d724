/*
 * Writes and reads a join request as name, host-player flag and version; nothing in the payload
 * marks the fields, so both sides must keep this order.
 */
#include "engine/session/JoinRequest.h"

#include "engine/session/PayloadReader.h"
#include "engine/session/SessionMessageIds.h"

namespace tamsic::session {

namespace {

// Far above any valid name; the payload length bounds the read anyway.
constexpr std::int32_t MAX_REQUEST_NAME_UNITS = 1 << 16;

} // namespace

network::NetworkMessage JoinRequest::toMessage() const
{
    network::NetworkMessage message(msg::Session_PlayerJoinRequest, 0, 0, nullptr, 0);
    message.writeWString(name);
    message.writeBool(isHostPlayer);
    message.writeInt32(static_cast<std::int32_t>(version));
    return message;
}

bool JoinRequest::read(const network::NetworkMessage& message)
{
    PayloadReader reader(message);
    // Reading stops at the first missing value, and the fields read before it keep their new
    // values even though the result is false.
    return reader.readWString(name, MAX_REQUEST_NAME_UNITS) && reader.readBool(isHostPlayer)
        && reader.readUInt32(version);
}

} // namespace tamsic::session
