#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// A message whose one field is a player's id. Each such message is a type of its own, with its own ID,
// so that a handler reads only its message and docs/protocol.md lists each under its name.
template <std::uint32_t MessageId>
struct PlayerIdPayload {
    static constexpr std::uint32_t ID = MessageId;

    std::uint8_t id = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("id", id);
        return stream.isValid();
    }
};

// Game_PlayerKickRequest: the host player asks to kick a player.
using PlayerKickRequestPayload = PlayerIdPayload<msg::Game_PlayerKickRequest>;
// Game_PlayerKicked: a player was kicked.
using PlayerKickedPayload = PlayerIdPayload<msg::Game_PlayerKicked>;
// Game_FoeRepairBonusStarted: a player destroyed a foe's city and is repaired for it.
using FoeRepairBonusStartedPayload = PlayerIdPayload<msg::Game_FoeRepairBonusStarted>;
// Game_DeathmatchPlayerRespawned: a player is back in the round.
using DeathmatchPlayerRespawnedPayload = PlayerIdPayload<msg::Game_DeathmatchPlayerRespawned>;
// Game_DPChallengeStartedClient from the host: that player entered the challenge. The player's own
// entry carries nothing.
using DPChallengeStartedClientPayload = PlayerIdPayload<msg::Game_DPChallengeStartedClient>;

} // namespace qv
