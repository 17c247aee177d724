#pragma once

#include "game/shared/BaseGameModeStats.h"
#include "game/shared/DeathmatchRecord.h"
#include "game/shared/GameMessages.h"
#include "game/shared/GameNetBase.h"
#include "game/shared/RecordStream.h"

#include <bitset>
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
// the round went to sudden death. Reading refuses counts below zero, and a part of a player who is not
// in the reader's game or whose id came before.
template <RoundStatsForm FORM>
struct RoundEndedPayload {
    static constexpr std::uint32_t ID = msg::Game_GameRoundEnded;

    // Set before reading: the game whose players the parts must name.
    const GameNetBase* game = nullptr;

    std::int32_t roundCount = 0;
    std::int32_t rounds = 0;
    std::vector<RoundPlayerStatsRecord<FORM>> players;
    // Travels in a deathmatch only.
    bool suddenDeath = false;

    template <RecordStream Stream>
    bool serialize(Stream& stream)
    {
        stream.field("roundCount", roundCount);
        stream.require(roundCount >= 0, "roundCount ", roundCount, " below zero");
        stream.field("rounds", rounds);
        stream.require(rounds >= 0, "rounds ", rounds, " below zero");
        stream.list("players", players, static_cast<std::size_t>(GameNetBase::MAX_PLAYERS));
        if constexpr (Stream::IS_READING)
            requireEachPlayerOnce(stream);
        stream.optional("deathmatch", FORM == RoundStatsForm::Deathmatch, [&] { stream.field("suddenDeath", suddenDeath); });
        return stream.isValid();
    }

private:
    void requireEachPlayerOnce(RecordReader& stream) const
    {
        std::bitset<256> seen;
        for (const RoundPlayerStatsRecord<FORM>& player : players) {
            const bool inGame = game != nullptr && game->getPlayerById(player.id) != nullptr;
            if (!stream.require(inGame, "player ", player.id, " not in the game")
                || !stream.require(!seen.test(player.id), "a second part of player ", player.id))
                return;
            seen.set(player.id);
        }
    }
};

using GameRoundEndedPayload = RoundEndedPayload<RoundStatsForm::Default>;
using DeathmatchRoundEndedPayload = RoundEndedPayload<RoundStatsForm::Deathmatch>;

} // namespace qv
