#include "engine/session/PlayerRecord.h"

#include "engine/session/PayloadReader.h"

namespace tamsic::session {

namespace {

// Admitted names are at most 18 characters plus a "(10)" suffix; this leaves room for surrogates.
constexpr std::int32_t MAX_RECORD_NAME_UNITS = 64;
constexpr std::int32_t MAX_PORT = 65535;

} // namespace

void PlayerRecord::write(network::NetworkMessage& message) const
{
    message.writeString(address.host);
    message.writeInt32(address.port);
    message.writeWString(name);
    message.writeBool(isHost);
}

bool PlayerRecord::read(PayloadReader& reader)
{
    return reader.readAddress(address) && address.port >= 0 && address.port <= MAX_PORT
        && reader.readWString(name, MAX_RECORD_NAME_UNITS) && !name.empty() && reader.readBool(isHost);
}

} // namespace tamsic::session
