/*
 * Runs the host rules shared by the round modes: the challenge offered to killed players, its
 * chain of missions, the awards after the round and the sudden-death drain. A kill sends an
 * invitation, enterDPC checks the client's answer, and startPlayerDPC marks the player as in the
 * challenge and adds him to the current mission. Each update runs the drain, then the mission
 * countdown or the pause before the next mission, then the base class. Round start creates the
 * first mission; round end removes the current one and starts the award clocks, where a negative
 * value means stopped.
 */
#include "game/host/modes/DefaultGameModeServer.h"

#include "engine/core/ConfigFile.h"
#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/network/NetworkMessage.h"
#include "engine/session/Session.h"
#include "game/host/abilities/FoeSystemServer.h"
#include "game/host/abilities/ResourceAbility.h"
#include "game/host/abilities/ResourceAbilitySystemServer.h"
#include "game/host/match/DPCMission.h"
#include "game/host/match/DPCMissionFactory.h"
#include "game/host/match/DPCMissionParser.h"
#include "game/shared/DefaultGameModeStats.h"
#include "game/host/match/GameServer.h"
#include "game/host/match/ServerPlayer.h"
#include "game/host/match/StarRainSystemServer.h"
#include "game/shared/DPChallengeStartedPayload.h"
#include "game/shared/GameMessages.h"
#include "game/shared/PlayerIdPayload.h"
#include "game/shared/RecordStream.h"
#include "game/shared/RoundProfileStatsPayload.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace qv {

using tamsic::network::NetworkMessage;
using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

// The modifier bit that changes the ability system's rules.
constexpr std::int32_t MODIFIER_ABILITY_FLAG = 0x200;
// Cities are numbered from 0, so 0 to 7 pass isSelectableCity while -1 and 8 do not.
constexpr std::int32_t LAST_SELECTABLE_CITY = 7;

// A value at or below its floor, or one that is no number, takes the floor.
float floored(float value, float floor)
{
    return value > floor ? value : floor;
}

std::int32_t floored(std::int32_t value, std::int32_t floor)
{
    return value > 0 ? value : floor;
}

} // namespace

DefaultGameModeServer::DefaultGameModeServer(const tamsic::util::ConfigFile& gameRules, const Setup& setup)
    : BaseGameModeServer(gameRules, setup)
{
    // The rules come through the base class, which is already constructed here. Every time and
    // interval below is read once, so a later change to the rules has no effect on this object
    // until readRules runs again.
    readRules();
    // A group that fails to parse is left empty: no mission can be made, the challenge still opens.
    // The parser names the file and the bad entry, so there is nothing left to do here.
    static_cast<void>(DPCMissionParser::parseDPCMissionDef(MISSION_GROUP_FILE, m_missionGroup));
}

DefaultGameModeServer::~DefaultGameModeServer()
{
    // The connections go before the mission that owns the signal. The mission is dropped without
    // end(), so unlike in endCurrentMission its participants are not told.
    m_missionConnections.clear();
    m_mission.reset();
}

void DefaultGameModeServer::releaseServer()
{
    m_missionConnections.clear();
    m_mission.reset();
    // Without this stop, a pause already under way could still run out in updateDPC and create a
    // new mission after the release.
    m_nextMissionTimer.stop();
}

void DefaultGameModeServer::readRules()
{
    const tamsic::util::ConfigFile& rules = getGameRules();
    m_nextMissionTimer.reset(floored(rules.getValue("DPCNextMissionWaitTime", 2.0f), 0.1f));
    // The floor keeps the interval above zero. The catch-up loop in updateSuddenDeathDrain
    // subtracts it on every pass and would never finish with an interval of 0.
    m_drainInterval = floored(rules.getValue("SuddenDeathDrainInterval", 10.0f), 0.1f);
    m_drainPercent = floored(rules.getValue("SuddenDeathDrainPercent", 10.0f), 0.1f);
    m_drainMinHealth = floored(rules.getValue("SuddenDeathMinHealth", 10), 0);
    // Filled by position, so the order of these values must stay that of the struct's fields. The
    // minimum health is read as a whole number and then converted to float.
    m_healthModifierSettings = {
        floored(rules.getValue("ModifierHealthDrainInterval", 10.0f), 0.1f),
        floored(rules.getValue("ModifierHealthDrainPercent", 10.0f), 0.1f),
        static_cast<float>(floored(rules.getValue("ModifierHealthDrainMinHealth", 10), 0)),
        floored(rules.getValue("ModifierHealthRegenWaitTime", 5.0f), 0.0f),
        floored(rules.getValue("ModifierHealthRegenInterval", 10.0f), 0.1f),
        floored(rules.getValue("ModifierHealthRegenPercent", 10.0f), 0.1f),
    };
    m_dpcResourceBarFadeInTime = floored(rules.getValue("DPCResourceBarFadeInTime", 1.0f), 0.1f);
    m_dpcEndedWaitTime = floored(rules.getValue("DPCEndedWaitTime", 2.5f), 1.0f);
    m_dpcDecreaseScoreTime = floored(rules.getValue("DPCDecreaseLOIScoreTime", 3.0f), 0.0f);
    m_dpcMissionCountdownTime = floored(rules.getValue("DPCMissionCountdownTime", 10.0f), 0.0f);
}

bool DefaultGameModeServer::isSelectableCity(std::int32_t city) const
{
    return city >= 0 && city <= LAST_SELECTABLE_CITY;
}

// ---- registration and systems ----

void DefaultGameModeServer::registerHandlers(GameServer& server)
{
    BaseGameModeServer::registerHandlers(server);
    // Any player may send this request at any time, so every condition for entering is checked in
    // enterDPC and not here. The handler captures this object and must not be called after it is
    // gone.
    server.addRequestHandler(msg::Game_DPChallengeStartedClient, RequestRight::AnyPlayer, "DefaultGameModeServer::enterDPC()",
        [this](ServerPlayer& sender, const NetworkMessage&) { enterDPC(sender); });
}

void DefaultGameModeServer::createGameSystems()
{
    BaseGameModeServer::createGameSystems();
    GameServer& server = *getServer();
    const tamsic::util::ConfigFile& rules = getGameRules();

    // Created before the foe system, which takes a reference to it. The last argument is true when
    // the modifier bit 0x200 is set, whatever other bits are set with it.
    m_abilitySystem = std::make_shared<ResourceAbilitySystemServer>(
        server, rules, 1.0f, (getModifiers() & MODIFIER_ABILITY_FLAG) != 0);
    m_connections.push_back(
        m_abilitySystem->abilityStarted.connect(this, &DefaultGameModeServer::onResourceAbilityStarted));
    m_connections.push_back(
        m_abilitySystem->abilityEnded.connect(this, &DefaultGameModeServer::onResourceAbilityEnded));
    addGameSystem(m_abilitySystem);

    if (m_starRainEnabled)
        addGameSystem(std::make_shared<StarRainSystemServer>(server, rules, 1.0f));

    m_foeSystem = std::make_shared<FoeSystemServer>(server, rules, *m_abilitySystem);
    m_foeSystem->setRepairAmount(rules.getValue("FoeRepairBonusMaxRepair", 25));
    addGameSystem(m_foeSystem);
}

// ---- joins and leaves ----

void DefaultGameModeServer::onPlayerJoined(const std::shared_ptr<ServerPlayer>& player)
{
    BaseGameModeServer::onPlayerJoined(player);
    player->setModifiers(getModifiers());
}

void DefaultGameModeServer::onPlayerJoinedInGame(ServerPlayer& player)
{
    BaseGameModeServer::onPlayerJoinedInGame(player);
    // The ability system does not exist until createGameSystems has run, so a join before that has
    // nothing to send.
    if (m_abilitySystem)
        m_abilitySystem->sendActiveAbilitiesTo(player);
}

void DefaultGameModeServer::onPlayerJoinedInRoundRecord(ServerPlayer& player)
{
    BaseGameModeServer::onPlayerJoinedInRoundRecord(player);
    if (m_abilitySystem)
        m_abilitySystem->sendActiveAbilitiesTo(player);
}

void DefaultGameModeServer::onPlayerJoinedInPostGame(ServerPlayer& player)
{
    BaseGameModeServer::onPlayerJoinedInPostGame(player);
    if (m_abilitySystem)
        m_abilitySystem->sendActiveAbilitiesTo(player);
}

void DefaultGameModeServer::removePlayer(ServerPlayer& player)
{
    BaseGameModeServer::removePlayer(player);
    // An id left in these sets would still count as invited or as already refused after its player
    // has gone.
    m_dpcInvited.erase(player.getId());
    m_dpcRefused.erase(player.getId());
    if (player.isInDPC() && m_mission)
        m_mission->removePlayer(player);
}

// ---- round cycle ----

void DefaultGameModeServer::onRoundStarted()
{
    // Invitations and refusals belong to one round: an invitation kept from the last one would let
    // a player pass that check in enterDPC without a new kill.
    m_dpcInvited.clear();
    m_dpcRefused.clear();
    BaseGameModeServer::onRoundStarted();
    // The old mission is ended first, so its participants hear of it before createDPCMission
    // replaces the pointer. Both award clocks are then stopped, which cancels an award from the
    // previous round that has not been paid yet.
    endCurrentMission();
    createDPCMission();
    m_awardClock = -1.0f;
    m_endWaitClock = -1.0f;
}

void DefaultGameModeServer::onRoundEnded()
{
    BaseGameModeServer::onRoundEnded();
    m_drainClock = -1.0f;
    m_suddenDeathActive = false;
    m_dpcInvited.clear();
    // A round's missions end with it, also a round ended early by a restart: none may carry over.
    endCurrentMission();
    // A pause between missions that is still running must not carry into the next round, where it
    // would replace the mission made at the start.
    m_nextMissionTimer.stop();
    // Zero starts the first of the two award clocks; updateDPCAward takes it from there while the
    // round is ending or ended.
    if (m_dpcEndAwardEnabled)
        m_endWaitClock = 0.0f;
}

void DefaultGameModeServer::resetPlayers()
{
    for (ServerPlayer* player : players()) {
        // A player in the challenge keeps what it earned there.
        PlayerStart start{.resources = getStartResources(),
                          .health = getStartHealth(),
                          .shield = getStartShield(),
                          .stateFlags = PLAYER_STATE_JOINING_ROUND};
        if (player->isInDPC())
            start.resources = {player->getResource(ResourceKind::Attack), player->getResource(ResourceKind::Boost),
                               player->getResource(ResourceKind::Defense), player->getResource(ResourceKind::Disrupt)};
        resetPlayer(*player, start);
    }
}

void DefaultGameModeServer::update(float dt)
{
    // The drain needs a running round, but updateDPC is called regardless because the awards are
    // paid after the round.
    if (isRoundRunning())
        updateSuddenDeathDrain(dt);
    updateDPC(dt);
    BaseGameModeServer::update(dt);
}

// ---- the dead-puzzler challenge ----

void DefaultGameModeServer::onPlayerKilled(ServerPlayer& player)
{
    BaseGameModeServer::onPlayerKilled(player);
    // The base class has handled the kill by now. Outside a running round, or with the challenge
    // closed, the dead player gets neither his records nor an invitation.
    if (!isRoundRunning() || !m_dpcOpen)
        return;
    player.onKilled();
    getServer()->sendToPlayer(
        player, makeMessage(RoundProfileStatsPayload::of(player.getRoundRecords())), GameServer::SEND_MODE);
    sendDPChallengeStarted(player);
}

void DefaultGameModeServer::sendDPChallengeStarted(ServerPlayer& player)
{
    std::vector<DPCScoreRecord> scores;
    for (const ServerPlayer* other : players())
        scores.push_back({.id = other->getId(), .score = other->getDPCScore()});
    // The full message needs stats of the default type. With other stats or none, the client still
    // gets an invitation holding the player's id and all scores.
    if (auto* const stats = dynamic_cast<DefaultGameModeStats*>(getStats().get())) {
        getServer()->sendToPlayer(player, stats->challengeStartedMessage(player.getId(), std::move(scores)), GameServer::SEND_MODE);
    } else {
        DPChallengeStartedPayload bare;
        bare.stats.player.id = player.getId();
        bare.scores = std::move(scores);
        getServer()->sendToPlayer(player, makeMessage(bare), GameServer::SEND_MODE);
    }
    // The invitation is what enterDPC looks for, and it is used up on entry. Clearing the refusal
    // lets one more refusal be sent for this new invitation.
    m_dpcInvited.insert(player.getId());
    m_dpcRefused.erase(player.getId());
    // His client fills a fresh board as he starts the challenge.
    player.expectBoardFill();
}

void DefaultGameModeServer::enterDPC(ServerPlayer& player)
{
    // One already in has had his answer; a second one would take his board away from him, also once
    // the challenge has closed around him.
    if (player.isInDPC()) {
        log(LogLevel::Warning, "DefaultGameModeServer::enterDPC() - already in the challenge: ", player.getName());
        return;
    }
    // Its client keeps the invitation up until it hears whether it is in.
    if (!isRoundRunning() || !m_dpcOpen) {
        refuseDPCEntry(player);
        return;
    }
    // Only the dead who were told they may enter: a living player would dodge the board checks and
    // collect the challenge's awards and respawn.
    const bool inRound = (player.getStateFlags() & PLAYER_STATE_IN_ROUND) != 0;
    if (!player.isDead() || !inRound || !isInvitedToDPC(player.getId())) {
        log(LogLevel::Warning, "DefaultGameModeServer::enterDPC() - entry refused: ", player.getName());
        refuseDPCEntry(player);
        return;
    }
    // A late entry is an ordinary race with the respawn, not a fault of the client's: the invitation
    // lapses and he waits for his respawn where he is.
    if (isTooLateForDPC(player)) {
        log(LogLevel::Debug, "DefaultGameModeServer::enterDPC() - too late before the respawn: ", player.getName());
        uninviteFromDPC(player.getId());
        refuseDPCEntry(player);
        return;
    }
    startPlayerDPC(player);
}

void DefaultGameModeServer::refuseDPCEntry(const ServerPlayer& player)
{
    // One refusal answers every entry until his next invitation: a flood of entries is not a flood of
    // answers.
    if (m_dpcRefused.insert(player.getId()).second)
        getServer()->sendToPlayer(player, NetworkMessage(msg::Game_DPChallengeEntryRefused), GameServer::SEND_MODE);
}

void DefaultGameModeServer::startPlayerDPC(ServerPlayer& player)
{
    m_dpcInvited.erase(player.getId());
    m_dpcRefused.erase(player.getId());
    // The flag is set even when no mission exists, as in the pause between two missions. updateDPC
    // uses it to find the players to add once the next mission is created.
    player.setInDPC(true);
    player.setBoardLock(false, 0);
    // To the others the news, to him the answer that takes him onto the challenge's board: his client
    // fills its board then, so it goes ahead of what the mission puts on that board (its stars).
    getServer()->send(makeMessage(DPChallengeStartedClientPayload{.id = player.getId()}), GameServer::SEND_MODE);
    if (m_mission)
        m_mission->addPlayer(player);
}

void DefaultGameModeServer::createDPCMission()
{
    m_mission = createRandomDPCMission(*getServer(), m_missionGroup, m_dpcMissionCountdownTime);
    if (!m_mission) {
        // After a failure there is neither a mission nor a running pause, so updateDPC does not
        // try again; the next attempt comes with the next round's start.
        log(LogLevel::Error, "DefaultGameModeServer::createDPCMission() - unable to create mission");
        // Timers held for the next mission must not wait for one that never comes.
        clearDPCTimers();
        return;
    }
    m_missionConnections.clear();
    m_missionConnections.push_back(
        m_mission->missionCompleted.connect(this, &DefaultGameModeServer::awardDPCResources));
    // The next mission exists now, so timers a derived mode held back for it can be dealt with.
    clearDPCTimers();
}

void DefaultGameModeServer::endCurrentMission()
{
    // Disconnected before end(), so nothing the mission signals while ending can reach
    // awardDPCResources.
    m_missionConnections.clear();
    if (!m_mission)
        return;
    // Ending tells the participants; deleting alone would not.
    m_mission->end();
    m_mission.reset();
}

void DefaultGameModeServer::updateDPC(float dt)
{
    if (isRoundLive() && isRoundRunning()) {
        // A true result means this mission is over. It is destroyed here, after its own call has
        // returned, and the pause starts; the pause already counts this update's dt.
        if (m_mission && m_mission->updateCountdown(dt)) {
            m_nextMissionTimer.start();
            endCurrentMission();
        }
        if (m_nextMissionTimer.isRunning()) {
            m_nextMissionTimer.update(dt);
            if (m_nextMissionTimer.isFinished()) {
                // Stopped before the creation, so a failed one does not leave a finished timer
                // that would retry on every update.
                m_nextMissionTimer.stop();
                createDPCMission();
                if (m_mission)
                    for (ServerPlayer* player : players())
                        if (player->isInDPC())
                            m_mission->addPlayer(*player);
            }
        }
    }
    if (isRoundEndingOrEnded() && m_dpcEndAwardEnabled)
        updateDPCAward(dt);
}

std::int32_t DefaultGameModeServer::dpcAwardValue(const ServerPlayer& player) const
{
    // Multiplied in 64 bits, so a large score cannot overflow before the clamp. A score of 3 at
    // the default 400 gives 1200, or PLAYER_MAX_RESOURCE if that is lower; a negative score gives
    // 0.
    const auto value = static_cast<std::int64_t>(player.getDPCScore())
        * static_cast<std::int64_t>(getGameRules().getValue("DPCScoreResourceValue", 400));
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, PLAYER_MAX_RESOURCE));
}

void DefaultGameModeServer::updateDPCAward(float dt)
{
    // First stage: wait m_dpcEndedWaitTime, then tell those who will receive something and start
    // the second clock. With the defaults the award follows about 3.5 seconds after the round's
    // end, 2.5 for this wait and 1 for the fade-in.
    if (m_endWaitClock >= 0.0f) {
        m_endWaitClock += dt;
        if (m_endWaitClock >= m_dpcEndedWaitTime) {
            m_endWaitClock = -1.0f;
            m_awardClock = 0.0f;
            for (ServerPlayer* player : players())
                if (player->isInDPC() && dpcAwardValue(*player) > 0)
                    getServer()->sendToPlayer(
                        *player, NetworkMessage(msg::Game_DPChallengeEndWaitOver), GameServer::SEND_MODE);
        }
    }
    if (m_awardClock < 0.0f)
        return;
    m_awardClock += dt;
    if (m_awardClock < m_dpcResourceBarFadeInTime)
        return;
    // Stopped before paying, so the award is given once per round end.
    m_awardClock = -1.0f;
    for (ServerPlayer* player : players()) {
        const std::int32_t value = dpcAwardValue(*player);
        if (!player->isInDPC() || value <= 0)
            continue;
        getServer()->sendToPlayer(
            *player, NetworkMessage(msg::Game_DPChallengeResourceAwardStarted), GameServer::SEND_MODE);
        // All four kinds are set to the full value: it is neither split between them nor added to
        // what the player holds.
        player->setResource(ResourceKind::Attack, value);
        player->setResource(ResourceKind::Boost, value);
        player->setResource(ResourceKind::Defense, value);
        player->setResource(ResourceKind::Disrupt, value);
    }
}

// ---- sudden death ----

std::int32_t DefaultGameModeServer::countPlayingPlayers() const
{
    const auto all = players();
    // Playing means alive and in the round; a player who has joined but is not in the round does
    // not count.
    return static_cast<std::int32_t>(std::count_if(all.begin(), all.end(), [](const ServerPlayer* player) {
        return !player->isDead() && (player->getStateFlags() & PLAYER_STATE_IN_ROUND) != 0;
    }));
}

void DefaultGameModeServer::updateSuddenDeathDrain(float dt)
{
    if (m_suddenDeathActive) {
        m_drainClock += dt;
        // A long update is caught up in full: with an interval of 10 and a clock at 25, players
        // are drained twice and 5 seconds stay on the clock.
        while (m_drainClock >= m_drainInterval) {
            for (ServerPlayer* player : players())
                if (!player->isDead() && player->isInSuddenDeath())
                    drainPlayer(*player, m_drainPercent, m_drainMinHealth);
            m_drainClock -= m_drainInterval;
        }
        return;
    }
    // Starts at exactly two playing. If the count drops from three to one within a single update,
    // no sudden death begins.
    if (!m_suddenDeathEnabled || countPlayingPlayers() != 2)
        return;
    // The mark is rewritten for every player, which also clears stale ones. It must come before
    // startSuddenDeath, which builds the foe lists from it.
    for (ServerPlayer* player : players())
        player->setInSuddenDeath(!player->isDead() && (player->getStateFlags() & PLAYER_STATE_IN_ROUND) != 0);
    startSuddenDeath(SuddenDeathFoes::AllAgainstAll);
}

void DefaultGameModeServer::startSuddenDeath(SuddenDeathFoes foes)
{
    m_drainClock = 0.0f;
    m_suddenDeathActive = true;
    // Each marked player's lists are emptied and refilled with all the other marked ones: with A,
    // B and C marked, A gets B and C. For any other value the lists stay as they are, and the
    // caller is responsible for them.
    if (foes == SuddenDeathFoes::AllAgainstAll) {
        const auto all = players();
        for (ServerPlayer* player : all) {
            if (!player->isInSuddenDeath())
                continue;
            player->clearContenders();
            player->clearFoes();
            for (const ServerPlayer* other : all)
                if (other != player && other->isInSuddenDeath())
                    player->addFoe(other->getId());
        }
    }
    getServer()->send(NetworkMessage(msg::Game_SuddenDeathStarted), GameServer::SEND_MODE);
}

void DefaultGameModeServer::drainPlayer(ServerPlayer& player, float percent, std::int32_t minHealth)
{
    // Despite its name, the percentage is used as plain points: 10.0 takes 10 points, not a tenth
    // of the health. Fractions are cut off.
    const std::int32_t amount = tamsic::util::truncateToInt32(percent);
    const std::int32_t shield = player.getShield();
    const std::int32_t health = player.getHealth();
    // With no shield the loss comes straight off the health, down to the minimum: health 15 less
    // 10 with a minimum of 10 leaves 10.
    if (shield == 0 && health > minHealth) {
        player.setHealth(std::max(health - amount, minHealth));
        return;
    }
    const std::int32_t newShield = std::max(shield - amount, 0);
    std::int32_t newHealth = health;
    // Only what the shield cannot absorb reaches the health: shield 4, health 50 and an amount of
    // 10 leave shield 0 and health 44. Health already at or below the minimum is left alone, while
    // the shield is still drained.
    if (amount > shield && health > minHealth)
        newHealth = std::max(health - (amount - shield), minHealth);
    player.setHealth(newHealth);
    player.setShield(newShield);
}

} // namespace qv
