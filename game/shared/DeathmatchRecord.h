#pragma once

#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// A player's deathmatch figures of the current round, which the round's statistics carry after his
// record in a deathmatch.
struct DeathmatchRecord {
    static constexpr const char* NAME = "deathmatchRecord";

    std::int32_t kills = 0;
    std::int32_t deaths = 0;
    float longestLife = 0.0f;
    float longestTimeDead = 0.0f;
    bool suddenDeathWinner = false;
    std::int32_t suddenDeathKills = 0;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("kills", kills);
        stream.field("deaths", deaths);
        stream.field("longestLife", longestLife);
        stream.field("longestTimeDead", longestTimeDead);
        stream.field("suddenDeathWinner", suddenDeathWinner);
        stream.field("suddenDeathKills", suddenDeathKills);
        return stream.isValid();
    }
};

} // namespace qv
