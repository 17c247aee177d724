#include "game/shared/DefaultGameModeStats.h"

namespace qv {

PlayerStatsUpdateRecord DefaultGameModeStats::playerUpdate(std::uint8_t id)
{
    return {.roundCount = getRoundCount(), .rounds = getRounds(), .id = id, .record = record(id), .score = score(id)};
}

void DefaultGameModeStats::applyPlayerUpdate(const PlayerStatsUpdateRecord& update)
{
    setHeader(update.roundCount, update.rounds);
    record(update.id) = update.record;
    score(update.id) = update.score;
}

} // namespace qv
