#include "game/shared/DefaultGameModeStats.h"

#include "engine/network/NetworkMessage.h"
#include "game/shared/Player.h"
#include "game/shared/RecordStream.h"

namespace qv {

using tamsic::network::NetworkMessage;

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

void DefaultGameModeStats::serializePlayerRecord(std::uint8_t id, RecordStream& stream)
{
    BaseGameModeStats::serializePlayerRecord(id, stream);
    m_knownIds.insert(id);
}

void DefaultGameModeStats::writePlayerUpdate(std::uint8_t id, NetworkMessage& message)
{
    RecordStream stream = RecordStream::writing(message);
    serializePlayerUpdate(id, stream);
}

void DefaultGameModeStats::readPlayerUpdate(const NetworkMessage& message)
{
    std::uint8_t id = 0;
    RecordStream stream = RecordStream::reading(message);
    serializePlayerUpdate(id, stream);
}

void DefaultGameModeStats::serializePlayerUpdate(std::uint8_t& id, RecordStream& stream)
{
    std::int32_t roundCount = getRoundCount();
    std::int32_t rounds = getRounds();
    stream.field("roundCount", roundCount);
    stream.field("rounds", rounds);
    setHeader(roundCount, rounds);
    stream.field("id", id);
    serializePlayerRecord(id, stream);
    serializePlayerScore(id, stream);
}

} // namespace qv
