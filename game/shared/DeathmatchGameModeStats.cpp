/*
 * Keeps deathmatch figures by player id and turns them into places when the round ends. Damage,
 * respawns and time steps feed counters and two running clocks per player, and a death or respawn
 * closes the matching clock into the longest span so far. Once sudden death is on, its kills count
 * separately and falls are noted with the step number that endStep() advances. The results close
 * the clocks still running before anyone is placed. A client takes the finished figures from the
 * host's message instead.
 */
#include "game/shared/DeathmatchGameModeStats.h"

#include "engine/core/Log.h"
#include "engine/network/NetworkMessage.h"
#include "game/shared/DPChallengeStartedPayload.h"
#include "game/shared/GameNetBase.h"
#include "game/shared/GameRoundEndedPayload.h"
#include "game/shared/Player.h"
#include "game/shared/RecordStream.h"

#include <algorithm>
#include <utility>

namespace qv {

using tamsic::network::NetworkMessage;
using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

struct RankingEntry {
    std::uint8_t id;
    DeathmatchRecord figures;
};

// Compares just the four figures ranksBefore() orders by, so players it cannot separate share a
// place. A figure added to one of the two functions must be added to the other.
bool sameFigures(const DeathmatchRecord& a, const DeathmatchRecord& b)
{
    return a.kills == b.kills && a.deaths == b.deaths && a.longestLife == b.longestLife
        && a.longestTimeDead == b.longestTimeDead;
}

// A strict order, as std::sort requires: equal entries rank before each other in neither
// direction. 5 kills with 3 deaths goes before 5 kills with 4 deaths, whatever the times.
bool ranksBefore(const RankingEntry& a, const RankingEntry& b)
{
    if (a.figures.kills != b.figures.kills)
        return a.figures.kills > b.figures.kills;
    if (a.figures.deaths != b.figures.deaths)
        return a.figures.deaths < b.figures.deaths;
    if (a.figures.longestLife != b.figures.longestLife)
        return a.figures.longestLife > b.figures.longestLife;
    return a.figures.longestTimeDead < b.figures.longestTimeDead;
}

bool inRound(const Player& player)
{
    return (player.getStateFlags() & PLAYER_STATE_IN_ROUND) != 0;
}

} // namespace

void DeathmatchGameModeStats::startRound()
{
    DefaultGameModeStats::startRound();
    m_timeUp = false;
    m_suddenDeath = false;
    m_deathmatchRecords.clear();
    if (const GameNetBase* const owner = getOwner())
        for (std::size_t i = 0; i < owner->getNumPlayers(); ++i)
            m_deathmatchRecords[owner->getPlayerAt(i)->getId()] = DeathmatchRecord{};
    // m_step is not set back with them: falls are compared only with each other, so its starting
    // value does not matter.
    m_suddenDeathFalls.clear();
    m_seenAliveInSuddenDeath.clear();
}

NetworkMessage DeathmatchGameModeStats::writeRoundEnded()
{
    DeathmatchRoundEndedPayload payload = roundEnded<RoundStatsForm::Deathmatch>();
    // A player without figures gets a zeroed record here, since operator[] creates one.
    for (RoundPlayerStatsRecord<RoundStatsForm::Deathmatch>& player : payload.players)
        player.figures = m_deathmatchRecords[player.id];
    payload.suddenDeath = m_suddenDeath;
    return makeMessage(payload);
}

RecordReader DeathmatchGameModeStats::readRoundEnded(const NetworkMessage& message, const GameNetBase& game)
{
    DeathmatchRoundEndedPayload payload;
    payload.game = &game;
    RecordReader read = readMessage(message, payload);
    // Nothing is taken before this check, so a message that fails leaves the figures and the
    // sudden-death bit as they were.
    if (!read.isValid())
        return read;
    take(payload);
    for (const RoundPlayerStatsRecord<RoundStatsForm::Deathmatch>& player : payload.players)
        m_deathmatchRecords[player.id] = player.figures;
    m_suddenDeath = payload.suddenDeath;
    return read;
}

NetworkMessage DeathmatchGameModeStats::challengeStartedMessage(std::uint8_t id, std::vector<DPCScoreRecord> scores)
{
    DeathmatchDPChallengeStartedPayload payload = challengeStarted<RoundStatsForm::Deathmatch>(id);
    payload.stats.player.figures = m_deathmatchRecords[id];
    payload.scores = std::move(scores);
    return makeMessage(payload);
}

RecordReader DeathmatchGameModeStats::readChallengeStarted(const NetworkMessage& message, std::vector<DPCScoreRecord>& scores)
{
    DeathmatchDPChallengeStartedPayload payload;
    // The payload belongs to this method, so its figures are still at hand after the base has
    // taken the header, the record and the scores.
    RecordReader read = DefaultGameModeStats::readChallengeStarted(message, payload, scores);
    if (read.isValid())
        m_deathmatchRecords[payload.stats.player.id] = payload.stats.player.figures;
    return read;
}

void DeathmatchGameModeStats::addPlayer(const Player& player)
{
    DefaultGameModeStats::addPlayer(player);
    m_deathmatchRecords[player.getId()] = DeathmatchRecord{};
}

void DeathmatchGameModeStats::removePlayer(const Player& player)
{
    DefaultGameModeStats::removePlayer(player);
    m_deathmatchRecords.erase(player.getId());
    std::erase_if(m_suddenDeathFalls, [&player](const Fall& fall) { return fall.id == player.getId(); });
    m_seenAliveInSuddenDeath.erase(player.getId());
}

void DeathmatchGameModeStats::onPlayerReady(const Player& player)
{
    // Once time is up or the round has ended, becoming ready no longer makes a player active.
    if (isRoundEnded() || m_timeUp)
        return;
    if (records().count(player.getId()) == 0)
        return;
    PlayerRecord& entry = record(player.getId());
    entry.active = true;
    entry.waiting = false;
}

void DeathmatchGameModeStats::onPlayerDamaged(std::uint8_t attackerId, std::uint8_t targetId,
    std::int32_t healthDamage, std::int32_t health, std::int32_t, std::int32_t)
{
    const GameNetBase* const owner = getOwner();
    if (owner == nullptr)
        return;
    const Player* const attacker = owner->getPlayerById(attackerId);
    const Player* const target = owner->getPlayerById(targetId);
    if (attacker == nullptr || target == nullptr || !inRound(*attacker) || !inRound(*target))
        return;
    // Only a killing blow goes on. One that takes 10 health and leaves 0 passes; one that takes 0
    // from a player already at 0 does not, so it is not counted as another kill.
    if (healthDamage <= 0 || health >= 1)
        return;

    // In sudden death kills and deaths stay as they are, so these blows do not shift the ranking
    // by figures. The fall is noted only for a target who is himself in sudden death.
    if (m_suddenDeath) {
        if (target->isInSuddenDeath())
            noteFall(targetId);
        ++m_deathmatchRecords[attackerId].suddenDeathKills;
        return;
    }
    ++m_deathmatchRecords[attackerId].kills;
    DeathmatchRecord& victim = m_deathmatchRecords[targetId];
    ++victim.deaths;
    fold(m_aliveTime[targetId], victim.longestLife);
}

void DeathmatchGameModeStats::update(float dt)
{
    const GameNetBase* const owner = getOwner();
    if (owner == nullptr)
        return;
    for (std::size_t i = 0; i < owner->getNumPlayers(); ++i) {
        // One of the player's two clocks runs in each step; a clock not yet in its map starts at
        // zero.
        const Player* const player = owner->getPlayerAt(i);
        (player->isDead() ? m_deadTime : m_aliveTime)[player->getId()] += dt;
    }
}

void DeathmatchGameModeStats::endStep()
{
    // Falls are noted before the count rises. The other way round, a drain in step 7 would be
    // noted as step 8 and rank above a killing blow of the same step.
    noteSuddenDeathFalls();
    ++m_step;
}

void DeathmatchGameModeStats::noteFall(std::uint8_t id)
{
    // The first note stands: a dead player is found again at the end of each later step, and a
    // second entry would move him to a later step and a better place.
    const bool noted = std::any_of(
        m_suddenDeathFalls.begin(), m_suddenDeathFalls.end(), [id](const Fall& fall) { return fall.id == id; });
    if (!noted)
        m_suddenDeathFalls.push_back({id, m_step});
}

void DeathmatchGameModeStats::noteSuddenDeathFalls()
{
    const GameNetBase* const owner = getOwner();
    if (owner == nullptr || !m_suddenDeath)
        return;
    for (std::size_t i = 0; i < owner->getNumPlayers(); ++i) {
        const Player* const player = owner->getPlayerAt(i);
        if (!player->isInSuddenDeath())
            continue;
        // A player who is already dead when sudden death begins has not fallen in it, so he must
        // first be seen alive at one of these checks.
        if (!player->isDead())
            m_seenAliveInSuddenDeath.insert(player->getId());
        else if (m_seenAliveInSuddenDeath.count(player->getId()) != 0)
            noteFall(player->getId());
    }
}

void DeathmatchGameModeStats::onPlayerRespawned(const Player& player)
{
    fold(m_deadTime[player.getId()], m_deathmatchRecords[player.getId()].longestTimeDead);
}

bool DeathmatchGameModeStats::getPlayerStats(std::uint8_t id, DeathmatchRecord& stats) const
{
    const auto found = m_deathmatchRecords.find(id);
    if (found == m_deathmatchRecords.end())
        return false;
    stats = found->second;
    return true;
}

// Closes a clock: with 40 running and 25 as the longest, the longest becomes 40 and the clock
// restarts at 0.
void DeathmatchGameModeStats::fold(float& running, float& longest)
{
    longest = std::max(longest, running);
    running = 0.0f;
}

void DeathmatchGameModeStats::calculateRoundResults()
{
    DefaultGameModeStats::calculateRoundResults();
    // The life or time dead still under way counts too. This must come before
    // calculateRoundStats(), which ranks by these figures.
    for (auto& [id, figures] : m_deathmatchRecords) {
        fold(m_aliveTime[id], figures.longestLife);
        fold(m_deadTime[id], figures.longestTimeDead);
    }
    calculateRoundStats();
}

void DeathmatchGameModeStats::calculateRoundStats()
{
    const GameNetBase* const owner = getOwner();
    if (owner == nullptr)
        return;

    // A fall no killing blow told of (a drain) is noted at the end of the host's step it happened in; a
    // round that ends in that step has its results first, so its falls are noted here.
    noteSuddenDeathFalls();
    std::vector<RankingEntry> ranking;
    std::vector<std::uint8_t> survivors;
    for (auto& [id, figures] : m_deathmatchRecords) {
        const Player* const player = owner->getPlayerById(id);
        if (player == nullptr)
            continue;
        // Players of sudden death stay out of the ranking by figures; the dead among them are left
        // to the noted falls.
        if (!player->isInSuddenDeath()) {
            ranking.push_back({id, figures});
            continue;
        }
        if (m_suddenDeath && !player->isDead()) {
            log(LogLevel::Trace, "DeathmatchGameModeStats::calculateRoundStats() - playerId: ", static_cast<int>(id),
                "is SD winner");
            survivors.push_back(id);
            figures.suddenDeathWinner = true;
        }
    }

    // The survivors first, then those who fell, the last to fall first: those who fell in one step
    // share their place, and the next step's gets the next.
    std::int32_t place = 0;
    const auto placeAll = [this, &place](const std::vector<std::uint8_t>& ids) {
        // An empty group must not use up a place, or without survivors the last to fall would
        // start at 2.
        if (ids.empty())
            return;
        ++place;
        for (const std::uint8_t id : ids)
            if (records().count(id) != 0)
                record(id).place = place;
    };
    placeAll(survivors);
    std::vector<Fall> falls;
    // A player noted as fallen but alive at the end is already placed as a survivor; a second
    // placing would overwrite that.
    for (const Fall& fall : m_suddenDeathFalls)
        if (std::find(survivors.begin(), survivors.end(), fall.id) == survivors.end())
            falls.push_back(fall);
    std::stable_sort(falls.begin(), falls.end(), [](const Fall& a, const Fall& b) { return a.step > b.step; });
    // After the sort, falls of one step lie side by side and each run is placed as a group. One
    // survivor and falls in steps 9, 9 and 7 give places 1, 2, 2 and 3.
    for (auto group = falls.begin(); group != falls.end();) {
        const auto end = std::find_if(group, falls.end(), [&group](const Fall& fall) { return fall.step != group->step; });
        std::vector<std::uint8_t> ids;
        for (auto fall = group; fall != end; ++fall)
            ids.push_back(fall->id);
        placeAll(ids);
        group = end;
    }

    std::sort(ranking.begin(), ranking.end(), ranksBefore);
    for (std::size_t i = 0; i < ranking.size(); ++i) {
        // Counting runs on from sudden death, and the first entry opens a new place. If 2 places
        // are taken, kills of 5, 5 and 3 with otherwise equal figures give 3, 3 and 4.
        if (i == 0 || !sameFigures(ranking[i].figures, ranking[i - 1].figures))
            ++place;
        if (records().count(ranking[i].id) != 0)
            record(ranking[i].id).place = place;
        log(LogLevel::Trace, "DeathmatchGameModeStats::calculateRoundStats() - playerId: ",
            static_cast<int>(ranking[i].id), " place: ", place);
    }
}

} // namespace qv
