#include "game/shared/DefaultGameModeStats.h"

#include "game/shared/Player.h"

namespace qv {

void DefaultGameModeStats::addPlayer(const Player& player)
{
    BaseGameModeStats::addPlayer(player);
    m_knownIds.insert(player.getId());
}

void DefaultGameModeStats::removePlayer(const Player& player)
{
    BaseGameModeStats::removePlayer(player);
    m_knownIds.erase(player.getId());
}

void DefaultGameModeStats::serializePlayerRecord(std::uint8_t id, BlockStream stream)
{
    BaseGameModeStats::serializePlayerRecord(id, stream);
    m_knownIds.insert(id);
}

PlayerStatsUpdateRecord DefaultGameModeStats::playerUpdate(std::uint8_t id)
{
    m_knownIds.insert(id);
    return {.roundCount = getRoundCount(), .rounds = getRounds(), .id = id, .record = record(id), .score = score(id)};
}

void DefaultGameModeStats::applyPlayerUpdate(const PlayerStatsUpdateRecord& update)
{
    setHeader(update.roundCount, update.rounds);
    record(update.id) = update.record;
    score(update.id) = update.score;
    m_knownIds.insert(update.id);
}

} // namespace qv
