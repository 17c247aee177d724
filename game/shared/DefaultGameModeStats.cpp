#include "game/shared/DefaultGameModeStats.h"

#include "engine/network/NetworkMessage.h"
#include "game/shared/Player.h"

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

void DefaultGameModeStats::writePlayerRecord(std::uint8_t id, NetworkMessage& message)
{
    BaseGameModeStats::writePlayerRecord(id, message);
    m_knownIds.insert(id);
}

void DefaultGameModeStats::readPlayerRecord(std::uint8_t id, const NetworkMessage& message)
{
    BaseGameModeStats::readPlayerRecord(id, message);
    m_knownIds.insert(id);
}

void DefaultGameModeStats::writePlayerUpdate(std::uint8_t id, NetworkMessage& message)
{
    message.writeInt32(getRoundCount());
    message.writeInt32(getRounds());
    message.writeInt8(id);
    writePlayerRecord(id, message);
    writePlayerScore(id, message);
}

void DefaultGameModeStats::readPlayerUpdate(const NetworkMessage& message)
{
    const std::int32_t roundCount = message.readInt32();
    const std::int32_t rounds = message.readInt32();
    setHeader(roundCount, rounds);
    const auto id = static_cast<std::uint8_t>(message.readInt8());
    readPlayerRecord(id, message);
    readPlayerScore(id, message);
}

} // namespace qv
