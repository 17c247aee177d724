#pragma once

#include "engine/network/NetworkMessage.h"

#include <cstdint>
#include <string>

namespace tamsic::session {

// What a client asks the host for once its connection is accepted.
struct JoinRequest {
    std::wstring name;
    bool isHostPlayer = false;
    std::uint32_t version = 0;

    network::NetworkMessage toMessage() const;
    // False when the payload is short. Over-long names are read so the host can answer them.
    bool read(const network::NetworkMessage& message);
};

} // namespace tamsic::session
