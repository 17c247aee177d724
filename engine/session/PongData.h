#pragma once

#include "engine/network/NetworkMessage.h"

#include <cstdint>
#include <map>
#include <string>

namespace tamsic::session {

class PayloadReader;

// What a host answers to every unconnected ping: enough for a server browser to list it.
struct PongData {
    std::uint32_t version = 0;
    std::wstring sessionName;
    std::int32_t maxPlayers = 0;
    std::int32_t numPlayers = 0; // players and bots
    std::map<std::string, std::string> properties; // written in ascending key order

    network::NetworkMessage toMessage() const;

    enum class ReadResult { ok, shortPayload, badPropertyCount };
    // Reads what follows the version, which readers check first. A repeated key keeps its last value.
    ReadResult readAfterVersion(PayloadReader& reader);
};

} // namespace tamsic::session
