#pragma once

#include "engine/network/NetworkAddress.h"
#include "engine/network/NetworkMessage.h"

#include <string>

namespace tamsic::session {

class PayloadReader;

// A player as the join response and the joined announcement carry it.
struct PlayerRecord {
    network::NetworkAddress address;
    std::wstring name;
    bool isHost = false;

    void write(network::NetworkMessage& message) const;
    // False, with nothing usable in the record, when the payload is short or the values absurd.
    bool read(PayloadReader& reader);
};

} // namespace tamsic::session
