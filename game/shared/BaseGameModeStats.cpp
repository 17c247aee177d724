#include "game/shared/BaseGameModeStats.h"

#include "engine/core/Log.h"
#include "engine/core/SafeText.h"
#include "engine/network/NetworkMessage.h"
#include "game/shared/GameNetBase.h"
#include "game/shared/Player.h"
#include "game/shared/PlayerFields.h"
#include "game/shared/RecordStream.h"

#include <variant>

namespace qv {

using tamsic::network::NetworkMessage;
using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

// The id, an empty name's count, four 32-bit values, the active bit and the score pair.
constexpr std::size_t BASE_ENTRY_BITS = 8 + 32 + 4 * 32 + 1 + 2 * 32;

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
    RecordWriter writer(message);
    static_cast<void>(serialize(&writer));
}

bool BaseGameModeStats::read(const NetworkMessage& message)
{
    RecordReader reader(message);
    return serialize(&reader) && reader.isValid();
}

bool BaseGameModeStats::serialize(BlockStream stream)
{
    return std::visit([this](auto* each) { return serializeBlock(*each); }, stream);
}

template <RecordStream Stream>
bool BaseGameModeStats::serializeBlock(Stream& stream)
{
    std::int32_t roundCount = m_roundCount;
    std::int32_t rounds = m_rounds;
    // The ids first: writing a record may add to the maps of a derived class, never to this one.
    std::vector<std::uint8_t> ids;
    if constexpr (!Stream::IS_READING)
        for (const auto& [id, entry] : m_records)
            ids.push_back(id);
    auto count = static_cast<std::int32_t>(ids.size());
    stream.field("roundCount", roundCount);
    stream.field("rounds", rounds);
    stream.field("count", count);
    // At most one record for each player a match takes.
    if constexpr (Stream::IS_READING) {
        if (count < 0 || count > GameNetBase::MAX_PLAYERS
            || static_cast<std::size_t>(count) * minEntryBits() > stream.bitsLeft()) {
            log(LogLevel::Error, "BaseGameModeStats::read() - statistics block with ", count,
                " records refused: more than the payload or a game holds");
            return false;
        }
    }
    m_roundCount = roundCount;
    m_rounds = rounds;
    ids.resize(static_cast<std::size_t>(count));
    for (std::uint8_t& id : ids) {
        stream.field("id", id);
        serializePlayerRecord(id, &stream);
        m_scores[id].serialize(stream);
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

template <RecordStream Stream>
void PlayerRecord::serialize(Stream& stream)
{
    stream.field("name", name, PlayerFields::MAX_NAME_UNITS);
    stream.field("city", city);
    stream.field("place", place);
    stream.field("reservedA", reservedA);
    stream.field("reservedB", reservedB);
    stream.field("active", active);
    if constexpr (Stream::IS_READING) {
        // The score board shows it: held to the rule a host keeps for the names it admits.
        name = tamsic::util::cleanPeerText(name);
        waiting = true;
    }
}

template void PlayerRecord::serialize(RecordWriter&);
template void PlayerRecord::serialize(RecordReader&);
template void PlayerRecord::serialize(RecordDescriber&);

void BaseGameModeStats::serializePlayerRecord(std::uint8_t id, BlockStream stream)
{
    std::visit([this, id](auto* each) { m_records[id].serialize(*each); }, stream);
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
