#pragma once

#include "game/shared/GameMessages.h"
#include "game/shared/PlayerRecords.h"
#include "game/shared/RecordStream.h"

#include <array>
#include <cstdint>

namespace qv {

// Game_RoundProfileStats: a player's round records, in PlayerRecords' order, for his profile.
// Reading refuses a record below zero: each is a count or a length.
struct RoundProfileStatsPayload {
    static constexpr std::uint32_t ID = msg::Game_RoundProfileStats;

    std::array<float, PlayerRecords::RECORD_COUNT> records{};

    static RoundProfileStatsPayload of(const PlayerRecords& round);
    // The records as a set; a disabled set's zeros are what it travels as.
    PlayerRecords toRecords() const;

    template <RecordStream Stream>
    bool serialize(Stream& stream);
};

} // namespace qv
