/*
 * Runs one challenge mission on the host, from the broadcast at construction to the broadcast in
 * end(). While a player takes part, his explosion signals lead into the virtual handlers, and a
 * completion goes through onMissionComplete, which scores him at once but leaves his removal to
 * the next updateCountdown. That method also runs the countdown the first completion starts.
 * m_finished means there is nothing left to play and makes updateCountdown return true; m_ended
 * means end() has run. Participants are kept by id, so each use looks the player up on the server
 * and must allow for his being gone.
 */
#include "game/host/match/DPCMission.h"

#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/network/NetworkMessage.h"
#include "game/host/match/GameServer.h"
#include "game/host/match/ServerPlayer.h"
#include "game/shared/DPChallengeCountdownUpdatePayload.h"
#include "game/shared/DPChallengeMissionCompletedPayload.h"
#include "game/shared/DPChallengeMissionPlayerComboPayload.h"
#include "game/shared/DPChallengeMissionStartedPayload.h"
#include "game/shared/GameMessages.h"
#include "game/shared/RecordStream.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qv {

using tamsic::network::NetworkMessage;
using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

// Indexed by the type number, so the order must follow the DPCMT constants. Slot 16, the poison
// type, is null to keep the count's own name in slot 17.
constexpr std::array<const char*, DPCMT_NUM_DPC_MISSION_TYPES + 1> TYPE_NAMES = {"DPCMT_RANDOM_LINE_COMBO",
    "DPCMT_RANDOM_CHAIN_COMBO", "DPCMT_MULTIPLE_CHAINS_IN_A_ROW", "DPCMT_RANDOM_COMBO", "DPCMT_SIZED_COMBO",
    "DPCMT_ALL_BLOCK_TYPES", "DPCMT_SKULLS_AND_BONES", "DPCMT_BATS_AND_CASKETS", "DPCMT_MULTIPLE_COMBOS_IN_A_ROW",
    "DPCMT_ONE_OF_EACH", "DPCMT_ALL_BLOCKS_OF_ONE_TYPE", "DPCMT_ALL_STARS", "DPCMT_RANDOM_ALL_BLOCK_TYPES",
    "DPCMT_RANDOM_BLOCKS_OF_ONE_TYPE", "DPCMT_SIZED_COMBO_OF_ONE_TYPE", "DPCMT_RANDOM_EXACT_NUM_BLOCKS", nullptr,
    "DPCMT_NUM_DPC_MISSION_TYPES"};

const char* resourceName(std::int32_t resourceType)
{
    switch (resourceType) {
    case toWire(BlockKind::Attack):
        return "Attack";
    case toWire(BlockKind::Defense):
        return "Defense";
    case toWire(BlockKind::Boost):
        return "Boost";
    case toWire(BlockKind::Disrupt):
        return "Disrupt";
    case toWire(BlockKind::Poison):
        return "Poison";
    case DPC_NO_RESOURCE:
        return "Invalid";
    default:
        return "Unknown type";
    }
}

// Whole seconds, rounded up.
std::int32_t ceilSeconds(float seconds)
{
    // 2.1 gives 3 and 2.0 stays 2; a value above -1 and up to 0 gives 0.
    return tamsic::util::truncateToInt32(std::ceil(seconds));
}

bool contains(const std::vector<std::uint8_t>& ids, std::uint8_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

const char* dpcMissionTypeName(std::int32_t type)
{
    // 17 is let through because the table has a name for it; the null test catches 16.
    if (type < 0 || type > DPCMT_NUM_DPC_MISSION_TYPES || TYPE_NAMES[static_cast<std::size_t>(type)] == nullptr)
        return "UNKNOWN_MISSION_TYPE";
    return TYPE_NAMES[static_cast<std::size_t>(type)];
}

DPCMission::DPCMission(std::int32_t missionType, std::int32_t value, std::int32_t resourceType, GameServer& server,
    float countdownDuration)
    : m_value(value),
      m_resourceType(resourceType),
      m_server(&server),
      m_missionType(missionType),
      m_countdownDuration(countdownDuration)
{
    log(LogLevel::Trace, "DPCMission::DPCMission() -  mission type: ", dpcMissionTypeName(missionType),
        " mission value: ", value, " resource type: ", resourceName(resourceType));
    // The members are set by now, so the message carries the constructor's value. A later setValue
    // is not broadcast from here, but sendMissionStarted will carry it.
    getServer().send(missionStartedMessage(), GameServer::SEND_MODE);
}

void DPCMission::onPlayerCombo(ServerPlayer& player, const ComboList&, std::int32_t chainStep)
{
    // A sequence still running when he entered must not count before his own first move.
    if (chainStep == 0 && !hasStarted(player.getId()))
        m_startedPlayers.push_back(player.getId());
}

void DPCMission::onPlayerCompleteCombo(ServerPlayer&, const ChainWaves&, std::int32_t)
{
}

void DPCMission::onPlayerAdded(ServerPlayer&)
{
}

void DPCMission::end()
{
    if (m_ended)
        return;
    // Walks a separate list, so a player's reaction may alter m_participants without breaking the
    // loop.
    for (ServerPlayer* player : participantsInGame())
        player->onDPCMissionChanged(nullptr);
    m_finished = false;
    m_ended = true;
    m_participants.clear();
    m_remaining = -1.0f;
    m_completedPlayers.clear();
    getServer().send(NetworkMessage(msg::Game_DPChallengeMissionEnded), GameServer::SEND_MODE);
}

void DPCMission::addPlayer(ServerPlayer& player)
{
    // A second add would connect his explosions twice and could never be taken off the count.
    if (m_ended || m_finished || isParticipant(player.getId()))
        return;
    // The hook runs while isParticipant is still false for him. The next line creates his entry,
    // so it is true by the time the player hears of the mission.
    onPlayerAdded(player);
    tamsic::util::ConnectionList& connections = m_participants[player.getId()];
    connections.push_back(player.combosExploded.connect(this, &DPCMission::onPlayerCombo));
    connections.push_back(player.chainFinished.connect(this, &DPCMission::onPlayerCompleteCombo));
    player.onDPCMissionChanged(this);
}

// Tells the player even if he has no entry here; dropParticipant then changes nothing.
void DPCMission::removePlayer(ServerPlayer& player)
{
    player.onDPCMissionChanged(nullptr);
    dropParticipant(player.getId());
}

// Finishes the mission only when an erase really emptied the map. A mission nobody has joined yet,
// or an unknown id, leaves m_finished alone.
void DPCMission::dropParticipant(std::uint8_t playerId)
{
    if (m_participants.erase(playerId) != 0 && m_participants.empty())
        m_finished = true;
}

bool DPCMission::updateCountdown(float dt)
{
    // Handing completions over a step late lets an explosion handler call onMissionComplete
    // without erasing that player's connections in the middle of the signal. The queue is taken
    // out first, so a completion raised by a listener in this loop waits for the next step. A
    // moved-from map has no promised content, hence the clear.
    const auto pending = std::move(m_pendingCompletions);
    m_pendingCompletions.clear();
    for (const auto& [playerId, score] : pending) {
        missionCompleted.emit(playerId, score);
        if (ServerPlayer* const player = getServer().getPlayer(playerId))
            player->onDPCMissionChanged(nullptr);
        dropParticipant(playerId);
    }
    // Also true when the loop above has just dropped the last participant, however much of the
    // countdown is left.
    if (m_finished)
        return true;
    if (m_remaining >= 0.0f) {
        // An update goes out when the rounded-up second changes: 9.25 to 9.0 turns 10 into 9 and
        // sends 9, while 9.75 to 9.5 stays at 10. A long step sends just the second it lands on.
        const std::int32_t before = ceilSeconds(m_remaining);
        m_remaining -= dt;
        const std::int32_t after = ceilSeconds(m_remaining);
        if (after < before)
            sendCountdown(after);
        // This call still returns false. The next one returns true, after handing over completions
        // made in between, which score 0.
        if (m_remaining <= 0.0f)
            m_finished = true;
    }
    return false;
}

// With a countdown of 30 the first player scores 30, and one who completes with 12.3 seconds left
// scores 13.
void DPCMission::onMissionComplete(std::uint8_t playerId)
{
    // -1 marks a countdown that has not started. The start must come before the score is taken, or
    // the first player would be scored from -1 and get 0.
    if (m_completedPlayers.empty() && m_remaining == -1.0f && !m_ended && !m_finished) {
        m_remaining = m_countdownDuration;
        sendCountdown(tamsic::util::truncateToInt32(m_countdownDuration));
    }
    // Recorded at once, so mayCount refuses him from now on although he stays a participant until
    // the next update.
    m_completedPlayers.push_back(playerId);
    // The first to complete gets the whole countdown, later ones the seconds still left.
    const std::int32_t score = std::max(ceilSeconds(m_remaining), 0);
    log(LogLevel::Trace, "DPCMission::onMissionComplete() - Adding dpc score: ", score);
    if (ServerPlayer* const player = getServer().getPlayer(playerId))
        player->addDPCScore(score);
    getServer().send(
        makeMessage(DPChallengeMissionCompletedPayload{.id = playerId, .score = score}), GameServer::SEND_MODE);
    // Keyed by player: a second completion in the same step would replace this entry, with both
    // scores already added to him. Hence the callers' check.
    m_pendingCompletions[playerId] = score;
}

void DPCMission::sendMissionStarted(const ServerPlayer& player)
{
    getServer().sendToPlayer(player, missionStartedMessage(), GameServer::SEND_MODE);
}

// Type and resource are narrowed to 16 bits; the value is not.
NetworkMessage DPCMission::missionStartedMessage() const
{
    return makeMessage(DPChallengeMissionStartedPayload{.missionType = static_cast<std::int16_t>(m_missionType),
        .value = m_value,
        .resource = static_cast<std::int16_t>(m_resourceType)});
}

bool DPCMission::hasStarted(std::uint8_t playerId) const
{
    return contains(m_startedPlayers, playerId);
}

// Ids stay listed after dropParticipant, so a player who is added again still fails mayCount.
bool DPCMission::hasCompleted(std::uint8_t playerId) const
{
    return contains(m_completedPlayers, playerId);
}

// With kinds A and B, the combos A, B, A pass; A, A fails for want of B, and A, B, C fails because
// of C. An empty list fails too.
bool DPCMission::holdsOnlyBoth(const ComboList& combos, BlockKind first, BlockKind second)
{
    const auto isKind = [](BlockKind kind) { return [kind](const BoardCombo& c) { return c.kind == kind; }; };
    const auto either = [&](const BoardCombo& c) { return c.kind == first || c.kind == second; };
    return std::any_of(combos.begin(), combos.end(), isKind(first)) &&
        std::any_of(combos.begin(), combos.end(), isKind(second)) && std::all_of(combos.begin(), combos.end(), either);
}

// A bot has no board, so this is false for it; bots complete by calling onMissionComplete
// directly.
bool DPCMission::mayCount(const ServerPlayer& player) const
{
    return hasStarted(player.getId()) && player.getBoard() != nullptr && !hasCompleted(player.getId());
}

// In id order. Someone the server no longer knows is left out here but keeps his entry in the map.
std::vector<ServerPlayer*> DPCMission::participantsInGame() const
{
    std::vector<ServerPlayer*> players;
    for (const auto& [playerId, connections] : m_participants)
        if (ServerPlayer* const player = getServer().getPlayer(playerId))
            players.push_back(player);
    return players;
}

void DPCMission::sendPlayerCombo(const ServerPlayer& player, const ComboList& combos, std::int32_t chainStep,
    const ComboReport& report)
{
    if (m_ended || m_finished)
        return;
    std::int32_t lines = 0;
    for (const BoardCombo& combo : combos)
        lines += static_cast<std::int32_t>(combo.lines.size());
    const DPChallengeMissionPlayerComboPayload combo{.combos = static_cast<std::int32_t>(combos.size()),
        .lines = lines,
        .chainStep = chainStep,
        .progress = report.progress,
        .lineProgress = report.lineProgress,
        .chained = chainStep > 0,
        .reset = report.reset,
        .linesShown = report.linesShown,
        .count = report.count};
    getServer().sendToPlayer(player, makeMessage(combo), GameServer::SEND_MODE);
}

void DPCMission::sendPlayerProgress(
    const ServerPlayer& player, const ChainWaves& waves, std::int32_t chainCount, const ProgressReport& report)
{
    if (m_ended || m_finished)
        return;
    // Without a chain the first wave is reported like a single explosion and only the reset flag
    // is passed on. An empty wave list sends a report with no combos.
    if (chainCount <= 0) {
        sendPlayerCombo(player, waves.empty() ? ComboList{} : waves.front(), chainCount, {.reset = report.reset});
        return;
    }
    // A chain is reported by its length, not its blocks: three waves give chainStep 2. The size is
    // cast before the subtraction, so an empty list would give -1 and not wrap around.
    const DPChallengeMissionPlayerComboPayload chain{.combos = 0,
        .lines = 0,
        .chainStep = static_cast<std::int32_t>(waves.size()) - 1,
        .progress = report.progress,
        .chained = true,
        .reset = report.reset,
        .count = -1};
    getServer().sendToPlayer(player, makeMessage(chain), GameServer::SEND_MODE);
}

void DPCMission::sendCountdown(std::int32_t seconds)
{
    getServer().send(makeMessage(DPChallengeCountdownUpdatePayload{.seconds = seconds}), GameServer::SEND_MODE);
}

} // namespace qv
