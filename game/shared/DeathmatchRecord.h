#pragma once

#include "game/shared/RecordStream.h"

#include <cstdint>

namespace qv {

// A player's deathmatch figures of the current round, which the round's statistics carry after his
// record in a deathmatch. Reading refuses counts and times below zero.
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
        stream.require(kills >= 0, "kills ", kills, " below zero");
        stream.field("deaths", deaths);
        stream.require(deaths >= 0, "deaths ", deaths, " below zero");
        stream.field("longestLife", longestLife);
        stream.require(longestLife >= 0.0f, "longestLife below zero");
        stream.field("longestTimeDead", longestTimeDead);
        stream.require(longestTimeDead >= 0.0f, "longestTimeDead below zero");
        stream.field("suddenDeathWinner", suddenDeathWinner);
        stream.field("suddenDeathKills", suddenDeathKills);
        stream.require(suddenDeathKills >= 0, "suddenDeathKills ", suddenDeathKills, " below zero");
        return stream.isValid();
    }
};

} // namespace qv
