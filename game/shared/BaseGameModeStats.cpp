#include "game/shared/BaseGameModeStats.h"

#include "engine/core/Log.h"
#include "engine/network/NetworkMessage.h"
#include "game/shared/GameNetBase.h"
#include "game/shared/Player.h"

namespace qv {

using tamsic::network::NetworkMessage;
using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

// The id, an empty name's count, four 32-bit values, the active bit and the score pair.
constexpr std::size_t BASE_ENTRY_BITS = 8 + 32 + 4 * 32 + 1 + 2 * 32;

std::size_t bitsLeft(const NetworkMessage& message)
{
    const std::size_t total = message.getDataSize() * 8;
    const std::size_t position = message.getReadPosition();
    return position < total ? total - position : 0;
}

} // namespace

BaseGameModeStats::BaseGameModeStats(const GameNetBase& owner, DamageSignal& damaged) : m_owner(&owner)
{
    m_connections.push_back(damaged.connect(this, &BaseGameModeStats::onPlayerDamaged));
}

BaseGameModeStats::~BaseGameModeStats() = default;

void BaseGameModeStats::startGame(std::int32_t rounds)
{
    m_gameActive = true;
    m_roundCount = 0;
    m_rounds = rounds;
    for (auto& [id, score] : m_scores)
        score = ScorePair{};
}

void BaseGameModeStats::startRound()
{
    ++m_roundCount;
    m_gameActive = true;
    m_roundEnded = false;
    for (auto& [id, entry] : m_records) {
        entry.place = -1;
        entry.reservedA = 0;
        entry.reservedB = 0;
        entry.active = true;
        entry.waiting = false;
    }
}

void BaseGameModeStats::endRound()
{
    m_roundEnded = true;
    if (m_owner == nullptr)
        return;
    for (auto& [id, entry] : m_records)
        if (const Player* player = m_owner->getPlayerById(id))
            entry.city = player->getCity();
}

void BaseGameModeStats::write(NetworkMessage& message)
{
    calculateRoundResults();
    message.writeInt32(m_roundCount);
    message.writeInt32(m_rounds);
    message.writeInt32(static_cast<std::int32_t>(m_records.size()));
    // The ids first: writing a record may add to the maps of a derived class, never to this one.
    std::vector<std::uint8_t> ids;
    for (const auto& [id, entry] : m_records)
        ids.push_back(id);
    for (const std::uint8_t id : ids) {
        message.writeInt8(id);
        writePlayerRecord(id, message);
        writePlayerScore(id, message);
    }
}

bool BaseGameModeStats::read(const NetworkMessage& message)
{
    const std::int32_t roundCount = message.readInt32();
    const std::int32_t rounds = message.readInt32();
    const std::int32_t count = message.readInt32();
    if (count < 0 || count > MAX_RECORDS
        || static_cast<std::size_t>(count) * minEntryBits() > bitsLeft(message)) {
        log(LogLevel::Error, "BaseGameModeStats::read() - statistics block with ", count,
            " records refused: more than the payload or a game holds");
        return false;
    }
    m_roundCount = roundCount;
    m_rounds = rounds;
    for (std::int32_t i = 0; i < count; ++i) {
        const auto id = static_cast<std::uint8_t>(message.readInt8());
        readPlayerRecord(id, message);
        readPlayerScore(id, message);
    }
    return true;
}

void BaseGameModeStats::addPlayer(const Player& player)
{
    PlayerRecord entry;
    entry.name = player.getName();
    m_records[player.getId()] = entry;
    m_scores[player.getId()] = ScorePair{};
}

void BaseGameModeStats::removePlayer(const Player& player)
{
    m_records.erase(player.getId());
    m_scores.erase(player.getId());
}

void BaseGameModeStats::onPlayerReady(const Player& player)
{
    if (m_roundEnded)
        return;
    const auto found = m_records.find(player.getId());
    if (found == m_records.end())
        return;
    log(LogLevel::Trace, "BaseGameModeStats::onPlayerReady() - player: ", player.getName(), "is active");
    found->second.active = true;
}

void BaseGameModeStats::writePlayerRecord(std::uint8_t id, NetworkMessage& message)
{
    const PlayerRecord& entry = m_records[id];
    message.writeWString(entry.name);
    message.writeInt32(entry.city);
    message.writeInt32(entry.place);
    message.writeInt32(entry.reservedA);
    message.writeInt32(entry.reservedB);
    message.writeBool(entry.active);
}

void BaseGameModeStats::readPlayerRecord(std::uint8_t id, const NetworkMessage& message)
{
    PlayerRecord& entry = m_records[id];
    entry.name = message.readWString();
    entry.city = message.readInt32();
    entry.place = message.readInt32();
    entry.reservedA = message.readInt32();
    entry.reservedB = message.readInt32();
    entry.active = message.readBool();
    entry.waiting = true;
}

void BaseGameModeStats::writePlayerScore(std::uint8_t id, NetworkMessage& message)
{
    const ScorePair& score = m_scores[id];
    message.writeInt32(score.first);
    message.writeInt32(score.second);
}

void BaseGameModeStats::readPlayerScore(std::uint8_t id, const NetworkMessage& message)
{
    ScorePair& score = m_scores[id];
    score.first = message.readInt32();
    score.second = message.readInt32();
}

bool BaseGameModeStats::getPlayerRecord(std::uint8_t id, PlayerRecord& out) const
{
    const auto found = m_records.find(id);
    if (found == m_records.end())
        return false;
    out = found->second;
    return true;
}

bool BaseGameModeStats::getPlayerScore(std::uint8_t id, ScorePair& out) const
{
    const auto found = m_scores.find(id);
    if (found == m_scores.end())
        return false;
    out = found->second;
    return true;
}

std::size_t BaseGameModeStats::minEntryBits() const
{
    return BASE_ENTRY_BITS;
}

} // namespace qv
