/*
 * Keeps a record and a score pair per player id through a match and carries them between host and
 * client in the round-end message. On the host, startGame resets the scores, startRound the
 * records, and roundEndedMessage computes results before roundEnded copies both maps into a
 * payload. On a client, readRoundEnded reads such a payload and take stores it in the same maps. A
 * derived mode changes the results or the message form by overriding the virtual steps.
 */
#include "game/shared/BaseGameModeStats.h"

#include "engine/core/Log.h"
#include "engine/core/SafeText.h"
#include "engine/network/NetworkMessage.h"
#include "game/shared/GameNetBase.h"
#include "game/shared/GameRoundEndedPayload.h"
#include "game/shared/Player.h"
#include "game/shared/PlayerFields.h"
#include "game/shared/RecordStream.h"

namespace qv {

using tamsic::network::NetworkMessage;
using tamsic::util::log;
using tamsic::util::LogLevel;

// The pointer names a virtual method, so a derived mode's override receives the damage reports.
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
    // Only the scores go back to their defaults of -1 and 0; the records stay until startRound
    // resets them.
    for (auto& [id, score] : m_scores)
        score = ScorePair{};
}

void BaseGameModeStats::startRound()
{
    // startGame leaves the count at 0, so the first round is number 1.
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
    // A record whose player the owner no longer finds keeps the city it had.
    for (auto& [id, entry] : m_records)
        if (const Player* player = m_owner->getPlayerById(id))
            entry.city = player->getCity();
}

NetworkMessage BaseGameModeStats::roundEndedMessage()
{
    // The places must be set before the payload copies the records, or the message would carry the
    // -1 that startRound left.
    calculateRoundResults();
    return writeRoundEnded();
}

NetworkMessage BaseGameModeStats::writeRoundEnded()
{
    return makeMessage(roundEnded<RoundStatsForm::Default>());
}

RecordReader BaseGameModeStats::readRoundEnded(const NetworkMessage& message, const GameNetBase& game)
{
    GameRoundEndedPayload payload;
    // Set before reading, because the player ids in the message are checked against this game.
    payload.game = &game;
    RecordReader read = readMessage(message, payload);
    // The payload is a local, so a message that fails partway leaves the header, records and
    // scores untouched.
    if (read.isValid())
        take(payload);
    return read;
}

template <RoundStatsForm FORM>
RoundEndedPayload<FORM> BaseGameModeStats::roundEnded()
{
    RoundEndedPayload<FORM> payload;
    payload.roundCount = m_roundCount;
    payload.rounds = m_rounds;
    payload.players.resize(m_records.size());
    auto player = payload.players.begin();
    for (const auto& [id, entry] : m_records) {
        player->id = id;
        player->record = entry;
        // score may insert a missing pair, but into m_scores, so the loop over m_records is not
        // disturbed.
        player->score = score(id);
        ++player;
    }
    return payload;
}

template <RoundStatsForm FORM>
void BaseGameModeStats::take(const RoundEndedPayload<FORM>& payload)
{
    setHeader(payload.roundCount, payload.rounds);
    for (const RoundPlayerStatsRecord<FORM>& player : payload.players) {
        // Adds or overwrites by id; entries whose ids the payload does not name stay as they are.
        m_records[player.id] = player.record;
        m_scores[player.id] = player.score;
    }
}

// The template bodies are in this source file, so other sources can link only to the forms
// instantiated here. A new form needs its own pair of lines.
template GameRoundEndedPayload BaseGameModeStats::roundEnded<RoundStatsForm::Default>();
template DeathmatchRoundEndedPayload BaseGameModeStats::roundEnded<RoundStatsForm::Deathmatch>();
template void BaseGameModeStats::take(const GameRoundEndedPayload&);
template void BaseGameModeStats::take(const DeathmatchRoundEndedPayload&);

void BaseGameModeStats::addPlayer(const Player& player)
{
    PlayerRecord entry;
    entry.name = player.getName();
    // Adding an id again replaces its record and score with fresh ones. A new record is not active
    // until startRound or onPlayerReady makes it so.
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
    // Once a round has ended, its records keep their active flags until startRound clears
    // m_roundEnded.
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
    // Writing, reading and describing all run through these calls, so a field added here joins all
    // three.
    stream.field("name", name, PlayerFields::MAX_NAME_UNITS);
    stream.field("city", city);
    stream.field("place", place);
    // -1 until the round's results give him a place; none is beyond the players a match takes.
    stream.require(place == -1 || (place >= 1 && place <= GameNetBase::MAX_PLAYERS), "place ", place, " out of range");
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

bool BaseGameModeStats::getPlayerRecord(std::uint8_t id, PlayerRecord& out) const
{
    // Uses find rather than record(), which would create an entry for an unknown id; out is left
    // unchanged when there is none.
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

} // namespace qv
