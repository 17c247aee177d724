#include "engine/session/PlayerRecord.h"

#include "engine/core/SafeText.h"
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
    if (!reader.readAddress(address) || address.port < 0 || address.port > MAX_PORT
        || !reader.readWString(name, MAX_RECORD_NAME_UNITS) || !reader.readBool(isHost))
        return false;
    // A host cleans what it admits; one that did not is held to the same rule here.
    name = util::cleanPeerText(name);
    return !name.empty();
}

} // namespace tamsic::session
