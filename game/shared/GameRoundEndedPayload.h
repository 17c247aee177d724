#pragma once

#include "game/shared/BaseGameModeStats.h"
#include "game/shared/DeathmatchRecord.h"
#include "game/shared/GameMessages.h"
#include "game/shared/GameNetBase.h"
#include "game/shared/RecordStream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv {

// Which statistics a round's end carries: those every mode keeps, or those with the deathmatch's
// figures. Both forms are one serialize, which describes the deathmatch's fields as travelling only
// in a deathmatch.
enum class RoundStatsForm : std::uint8_t { Default, Deathmatch };

// One player's part of the round's statistics: his id, his record, in a deathmatch his figures, and
// his score pair. A record read has its name cleaned and is waiting.
template <RoundStatsForm FORM>
struct RoundPlayerStatsRecord {
    static constexpr const char* NAME = "roundPlayer";

    std::uint8_t id = 0;
    PlayerRecord record;
    // Travels in a deathmatch only.
    DeathmatchRecord figures;
    ScorePair score;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("id", id);
        record.serialize(stream);
        stream.optional("deathmatch", FORM == RoundStatsForm::Deathmatch, [&] { stream.record("figures", figures); });
        score.serialize(stream);
        return stream.isValid();
    }
};

// Game_GameRoundEnded: the round's statistics as the round ends: the round count, the rounds and
// every recorded player's part, at most one for each player a match takes; in a deathmatch, whether
// the round went to sudden death.
template <RoundStatsForm FORM>
struct RoundEndedPayload {
    static constexpr std::uint32_t ID = msg::Game_GameRoundEnded;

    std::int32_t roundCount = 0;
    std::int32_t rounds = 0;
    std::vector<RoundPlayerStatsRecord<FORM>> players;
    // Travels in a deathmatch only.
    bool suddenDeath = false;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("roundCount", roundCount);
        stream.field("rounds", rounds);
        stream.list("players", players, static_cast<std::size_t>(GameNetBase::MAX_PLAYERS));
        stream.optional("deathmatch", FORM == RoundStatsForm::Deathmatch, [&] { stream.field("suddenDeath", suddenDeath); });
        return stream.isValid();
    }
};

using GameRoundEndedPayload = RoundEndedPayload<RoundStatsForm::Default>;
using DeathmatchRoundEndedPayload = RoundEndedPayload<RoundStatsForm::Deathmatch>;

} // namespace qv
