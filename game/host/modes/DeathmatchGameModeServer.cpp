/*
 * Runs a match of one round against the clock. Kills are counted by player id, and the dead come
 * back when their auto-respawn timer ends or when they win the challenge they may play meanwhile.
 * When the match timer ends, a single leader leads to a short wait and the round's end, while a
 * tie for the most kills leads to sudden death among the tied. update() steps all these timers,
 * and isRoundOver() judges by the state they leave, so a new wait or phase has to be known to
 * both.
 */
#include "game/host/modes/DeathmatchGameModeServer.h"

#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/network/NetworkMessage.h"
#include "engine/session/Session.h"
#include "game/host/abilities/BaseMissileAbility.h"
#include "game/host/abilities/ResourceAbilitySystemServer.h"
#include "game/host/abilities/FoeSystemServer.h"
#include "game/host/match/DPCMission.h"
#include "game/shared/DeathmatchGameModeStats.h"
#include "game/host/match/GameServer.h"
#include "game/host/match/ServerPlayer.h"
#include "game/shared/ChallengeEntry.h"
#include "game/shared/DeathmatchAutorespawnTimerUpdatePayload.h"
#include "game/shared/DeathmatchPlayerKillPayload.h"
#include "game/shared/DeathmatchTimerStartedPayload.h"
#include "game/shared/GameMessages.h"
#include "game/shared/PlayerIdPayload.h"
#include "game/shared/RecordStream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace qv {

using tamsic::network::NetworkMessage;
using tamsic::network::SendMode;
using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

// The flags a player loses when the match timer runs out: abilities, targetable, board active,
// invincible, not targetable and 0x1000.
constexpr std::int32_t MATCH_END_CLEARED_FLAGS = 0x1227;
// What a player gets back when his respawn countdown ends. Targetable is not among them, because
// updateProtectionTimers() grants it later.
constexpr std::int32_t PLAYING_FLAGS = PLAYER_STATE_MAY_USE_ABILITIES | PLAYER_STATE_BOARD_ACTIVE;
constexpr float ROUND_RECORD_EXTRA_TIME = 4.0f;

// The test is written so that a NaN fails it as well and becomes 0, like a negative setting.
float notNegative(float value)
{
    return value > 0.0f ? value : 0.0f;
}

// What a dead player reads as "Back in N": the whole seconds he still waits, a started one counted,
// so the count goes from the timer's length down to 1 and the respawn itself comes where a 0 would.
std::int32_t secondsToWait(const tamsic::util::Timer& timer)
{
    return tamsic::util::truncateToInt32(std::ceil(timer.getRemaining()));
}

// Nine significant digits are enough to read back the same float, and the longest such text fits
// well within the buffer.
std::string decimal(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

} // namespace

// The match time is kept beside its timer, since onRoundCountdownFinished() sets the timer back to
// it and sendMatchTimer() tells it while the timer has not started yet.
DeathmatchGameModeServer::DeathmatchGameModeServer(const tamsic::util::ConfigFile& gameRules, const MatchSetup& setup)
    : DefaultGameModeServer(
          gameRules, {.rounds = 1, .singlePlayerGame = setup.singlePlayerGame, .modifiers = setup.modifiers}),
      m_easySettings(AI_SETTINGS_FILE),
      m_mediumSettings(AI_SETTINGS_FILE),
      m_hardSettings(AI_SETTINGS_FILE),
      m_matchTimer(setup.matchTime),
      m_respawnInvincibilityTime(gameRules.getValue("DeathmatchRespawnInvincibilityTime", 5.0f)),
      m_matchTime(setup.matchTime),
      m_autoRespawnTime(notNegative(gameRules.getValue("DeathmatchAutoRespawnTime", 10.0f))),
      m_dpcMaxResources(gameRules.getValue("DeathmatchDPCMaxResources", 8000)),
      m_dpcMinResources(gameRules.getValue("DeathmatchDPCMinResources", 2000))
{
    Timing timing;
    timing.postGame = notNegative(gameRules.getValue("DeathmatchPostGameDuration", 10.0f));
    // With the default this gives 20 + 4 = 24 seconds. A negative setting counts as 0, so the
    // extra time is the least it can be.
    timing.roundRecord = notNegative(gameRules.getValue("DeathmatchWinLoseScreenShowTime", 20.0f))
        + ROUND_RECORD_EXTRA_TIME;
    setTiming(timing);
    setStartShield(0);
    disableSuddenDeath();
    disableDPCEndAward();
}

DeathmatchGameModeServer::~DeathmatchGameModeServer() = default;

// Null while no stats exist or when they are of another type, so callers have to test the result.
DeathmatchGameModeStats* DeathmatchGameModeServer::deathmatchStats() const
{
    return dynamic_cast<DeathmatchGameModeStats*>(getStats().get());
}

void DeathmatchGameModeServer::createStats()
{
    setStats(std::make_shared<DeathmatchGameModeStats>(*getServer(), getServer()->damaged));
}

void DeathmatchGameModeServer::registerHandlers(GameServer& server)
{
    DefaultGameModeServer::registerHandlers(server);
    // Any player may send this request, at any time and more than once, so the handler itself
    // checks whether a report is due from him.
    server.addRequestHandler(msg::Game_SuddenDeathStartedClient, RequestRight::AnyPlayer,
        "DeathmatchGameModeServer::onSuddenDeathStartedClient()",
        [this](ServerPlayer& sender, const NetworkMessage&) { onSuddenDeathStartedClient(sender); });
}

void DeathmatchGameModeServer::createGameSystems()
{
    DefaultGameModeServer::createGameSystems();
    // The foe system has to exist before its repair amount can be set, so the base call comes
    // first.
    getFoeSystem()->setRepairAmount(getGameRules().getValue("DeathmatchFoeRepairBonusMaxRepair", 15));
}

// Difficulty 1 is medium and 2 is hard; every other value, 0 included, gets the easy settings.
const tamsic::util::ConfigFile& DeathmatchGameModeServer::getBotConfig(std::int32_t difficulty) const
{
    if (difficulty == 1)
        return m_mediumSettings;
    if (difficulty == 2)
        return m_hardSettings;
    return m_easySettings;
}

// Reads without adding an entry: an id that has no count yet has 0 kills.
std::int32_t DeathmatchGameModeServer::getKills(std::uint8_t id) const
{
    const auto found = m_kills.find(id);
    return found != m_kills.end() ? found->second : 0;
}

// The pointer leads into the map, so it holds only until that entry goes. A timer that ended or
// was stopped stays in the map, so finding one does not mean that the player is still waiting; ask
// isRunning() as well.
const tamsic::util::Timer* DeathmatchGameModeServer::getAutoRespawnTimer(std::uint8_t id) const
{
    const auto found = m_autoRespawnTimers.find(id);
    return found != m_autoRespawnTimers.end() ? &found->second : nullptr;
}

// False in both waits that can follow the match timer and during sudden death. A death then starts
// no auto-respawn timer, held timers are not resumed, and the stats are not stepped.
bool DeathmatchGameModeServer::isPlayLive() const
{
    return !m_endOfMatchTimer.isRunning() && !m_suddenDeathStartTimer.isRunning() && !isSuddenDeath();
}

// ---- bots and joins ----

void DeathmatchGameModeServer::addConfiguredBots()
{
    // Both the host's joining in a single-player game and startGame() come here; the mark set at
    // the end makes the second call do nothing.
    if (areBotsAdded())
        return;
    for (std::int32_t difficulty = 0; difficulty < 3; ++difficulty)
        if (getBotCount(difficulty) > 0)
            addBots(getBotCount(difficulty), difficulty);
    setBotsAdded();
}

void DeathmatchGameModeServer::onAddBotInGame(const AddBotInGamePayload& request)
{
    // A single-player game makes room first, so the test below does not find it full. In other
    // games a request is dropped without a word when there are as many players as the limit.
    if (isSinglePlayerGame())
        getServer()->increaseMaxNumPlayers();
    if (getServer()->getMaxNumPlayers() != static_cast<std::int32_t>(getServer()->getNumPlayers()))
        BaseGameModeServer::onAddBotInGame(request);
}

void DeathmatchGameModeServer::onPlayerJoined(const std::shared_ptr<ServerPlayer>& player)
{
    DefaultGameModeServer::onPlayerJoined(player);
    // Go on only if the server still holds this very object under his id after the base call;
    // another player, or nobody, under that id ends it here.
    if (getServer()->getPlayer(player->getId()) != player.get())
        return;
    sendMatchTimer(*player);
    // The human host's arrival completes a single-player game: his bots are added, and the session
    // takes nobody else from then on.
    if (isSinglePlayerGame() && player->isHost() && !player->isBot()) {
        addConfiguredBots();
        getServer()->getSession()->setAcceptingPlayers(false);
    }
}

void DeathmatchGameModeServer::onPlayerJoinedInLobby(ServerPlayer& player)
{
    log(LogLevel::Trace, "DeathmatchGameModeServer::onPlayerJoinedInLobby()");
    DefaultGameModeServer::onPlayerJoinedInLobby(player);
}

void DeathmatchGameModeServer::onPlayerJoinedInGame(ServerPlayer& player)
{
    log(LogLevel::Trace, "DeathmatchGameModeServer::onPlayerJoinedInGame()");
    DefaultGameModeServer::onPlayerJoinedInGame(player);
    // The id may have belonged to someone who left with kills to his name, so the count is set to
    // 0 and not just looked up. The broadcast then tells everybody the newcomer's count and tells
    // him all the others.
    m_kills[player.getId()] = 0;
    broadcastKillCounts();
    if (DPCMission* const mission = getCurrentMission())
        mission->sendMissionStarted(player);
    if (!isSinglePlayerGame())
        sendSpectateState(player, getGameModeTime(),
            m_matchEnded ? SpectateState::JoinedTimerEnded : SpectateState::JoinedTimerRunning);
}

void DeathmatchGameModeServer::onPlayerJoinedInRoundRecord(ServerPlayer& player)
{
    log(LogLevel::Trace, "DeathmatchGameModeServer::onPlayerJoinedInRoundRecord()");
    DefaultGameModeServer::onPlayerJoinedInRoundRecord(player);
}

void DeathmatchGameModeServer::onPlayerJoinedInPostGame(ServerPlayer& player)
{
    log(LogLevel::Trace, "DeathmatchGameModeServer::onPlayerJoinedInPostGame()");
    DefaultGameModeServer::onPlayerJoinedInPostGame(player);
}

void DeathmatchGameModeServer::removePlayer(ServerPlayer& player)
{
    DefaultGameModeServer::removePlayer(player);
    // One who takes his id later was not in the round.
    m_suddenDeathReportsDue.erase(player.getId());
}

void DeathmatchGameModeServer::onPlayerReadyChanged(ServerPlayer& player)
{
    // Too late to come in: the match has ended, or its running timer has no more than
    // LAST_JOIN_TIME left. The change is then ignored altogether, the base class included.
    if (m_matchEnded || (m_matchTimer.isRunning() && m_matchTimer.getRemaining() <= LAST_JOIN_TIME))
        return;
    DefaultGameModeServer::onPlayerReadyChanged(player);
    if (getPhase() != MatchPhase::InGame)
        return;
    // One who gets ready during the game comes in as a respawned player does:
    // updateRespawnCountdowns() protects him, then gives him his playing flags and unlocks his
    // board.
    tamsic::util::Timer countdown(RESPAWN_COUNTDOWN);
    countdown.start();
    m_respawnCountdowns[player.getId()] = countdown;
}

void DeathmatchGameModeServer::startPlayerRoundCountdown(ServerPlayer& player)
{
    DefaultGameModeServer::startPlayerRoundCountdown(player);
    broadcastKillCounts();
}

// ---- the round cycle ----

void DeathmatchGameModeServer::startGame()
{
    // The bots are added before the base starts the game, so that they are among the players when
    // it does.
    addConfiguredBots();
    DefaultGameModeServer::startGame();
}

void DeathmatchGameModeServer::onRoundStarted()
{
    DefaultGameModeServer::onRoundStarted();
    m_matchEnded = false;
    m_suddenDeathReportsDue.clear();
    // Everyone present gets an entry at 0, so the broadcast below also wipes the counts that
    // clients still show from an earlier round.
    for (const ServerPlayer* player : players())
        m_kills[player->getId()] = 0;
    broadcastKillCounts();
}

void DeathmatchGameModeServer::onRoundCountdownFinished()
{
    DefaultGameModeServer::onRoundCountdownFinished();
    // The clock starts only when the round's countdown is over, so the countdown takes nothing
    // from the match time.
    m_matchTimer.reset(m_matchTime);
    m_matchTimer.start();
}

void DeathmatchGameModeServer::onRoundEnded()
{
    DefaultGameModeServer::onRoundEnded();
    m_matchTimer.stop();
    m_suddenDeathStartTimer.stop();
    m_targetableTimer.stop();
    // A round ended early (a restart) may end during the wait before the round end.
    m_endOfMatchTimer.stop();
    // These maps go by player id and not by round: an entry left here would act on whoever holds
    // the id in the next round.
    m_respawnCountdowns.clear();
    m_protectionTimers.clear();
    m_kills.clear();
    m_suddenDeathReportsDue.clear();
    // Left running, they would respawn players in the next game.
    m_autoRespawnTimers.clear();
    // Undoes the closeDPC() of endMatchTimer(), so the challenge can be entered in the next round.
    openDPC();
}

void DeathmatchGameModeServer::restartGame()
{
    DefaultGameModeServer::restartGame();
    // This has to come before the times are sent: with the timer stopped, sendMatchTimer() would
    // otherwise tell 0 and not the full match time.
    m_matchEnded = false;
    for (const ServerPlayer* player : players())
        sendMatchTimer(*player);
}

bool DeathmatchGameModeServer::isRoundOver()
{
    // The order of these tests matters. A restart by the host ends the round whatever else is
    // going on, even during one of the waits below.
    if (hasHostRestarted()) {
        log(LogLevel::Debug, "DeathmatchGameModeServer::isRoundOver() - Ending game, host has restarted the game!");
        return true;
    }
    // m_matchEnded is already true in both waits, so without these two tests the last one would
    // end the round as soon as the match timer ran out.
    if (m_suddenDeathStartTimer.isRunning() && !isSuddenDeath())
        return false;
    if (m_endOfMatchTimer.isRunning())
        return false;
    // Sudden death is judged before m_matchEnded for the same reason: that flag has been set since
    // the tie and would end the fight at its first check.
    if (isSuddenDeath()) {
        const auto all = players();
        const auto alive = std::count_if(all.begin(), all.end(),
            [](const ServerPlayer* player) { return !player->isDead() && player->isInSuddenDeath(); });
        // Both may die or drain out in one step, or leave: none alive ends it as well as one.
        if (alive > 1)
            return false;
        log(LogLevel::Debug, "DeathmatchGameModeServer::isRoundOver() - Ending game, only one player left alive in SD!");
        return true;
    }
    if (!m_matchEnded)
        return false;
    log(LogLevel::Debug, "DeathmatchGameModeServer::isRoundOver() - Ending game, match timer ended!");
    return true;
}

void DeathmatchGameModeServer::update(float dt)
{
    DeathmatchGameModeStats* const stats = deathmatchStats();
    if (isRoundRunning()) {
        updateMatchTimer(dt);
        updateSuddenDeathStart(dt);
        if (m_endOfMatchTimer.isRunning()) {
            // Once this wait is over and its timer stopped, nothing holds isRoundOver() back any
            // more and m_matchEnded lets the round end.
            m_endOfMatchTimer.update(dt);
            if (m_endOfMatchTimer.isFinished())
                m_endOfMatchTimer.stop();
        }
        // The order decides when a new timer gets its first step. A protection timer made by the
        // countdowns is stepped in the same update, while the countdown of a player respawned by
        // the auto-respawn timers starts counting with the next one.
        updateRespawnCountdowns(dt);
        updateProtectionTimers(dt);
        updateAutoRespawnTimers(dt);
        if (stats != nullptr && isRoundLive() && isPlayLive())
            stats->update(dt);
    }
    DefaultGameModeServer::update(dt);
    // The mode's update ends the host's step: every fall of the step (a client's message, the drain, an
    // ability) has come, and sudden death's places tell the steps apart.
    if (stats != nullptr && isRoundRunning())
        stats->endStep();
}

// ---- the match timer and sudden death ----

void DeathmatchGameModeServer::sendMatchTimer(const ServerPlayer& player)
{
    const bool running = m_matchTimer.isRunning();
    // A timer that is not running has two meanings: before the match starts a player reads the
    // whole match time, after its end 0.
    const float time = running ? m_matchTimer.getRemaining() : (m_matchEnded ? 0.0f : m_matchTime);
    const NetworkMessage message = makeMessage(DeathmatchTimerStartedPayload{.running = running, .time = time});
    // Only the running timer's ticks may be lost (the next one replaces them); the time a player is
    // told once, on joining or when the match ends, has to arrive.
    const bool tick = running && time != 0.0f;
    getServer()->sendToPlayer(player, message, tick ? SendMode::UnreliableSequenced : GameServer::SEND_MODE);
}

void DeathmatchGameModeServer::broadcastKillCounts()
{
    for (const ServerPlayer* player : players()) {
        getServer()->send(
            makeMessage(DeathmatchPlayerKillPayload{.id = player->getId(), .kills = getKills(player->getId())}),
            GameServer::SEND_MODE);
    }
}

void DeathmatchGameModeServer::updateMatchTimer(float dt)
{
    if (!m_matchTimer.isRunning())
        return;
    m_matchTimer.update(dt);
    // The time goes out before the end is dealt with, since endMatchTimer() stops the timer and
    // sends no time of its own.
    for (const ServerPlayer* player : players())
        sendMatchTimer(*player);
    if (m_matchTimer.isFinished())
        endMatchTimer();
}

// Closes normal play and picks what follows. Everything that could bring a player back or give him
// flags is cleared first; then the kills decide between sudden death and the wait before the
// round's end.
void DeathmatchGameModeServer::endMatchTimer()
{
    if (DeathmatchGameModeStats* const stats = deathmatchStats())
        stats->setTimeUp();
    m_matchTimer.stop();
    m_matchEnded = true;
    clearPlayerCountdowns();
    // A countdown left running would soon give back the flags and unlock the board taken away
    // below, and an auto-respawn timer would bring a dead player back into the wait.
    m_respawnCountdowns.clear();
    m_protectionTimers.clear();
    m_autoRespawnTimers.clear();
    if (ResourceAbilitySystemServer* const abilities = getAbilitySystem())
        abilities->reset();
    endCurrentMission();

    const auto all = players();
    // Starting from -1 lets a count of 0 be the top, so a match without kills is a tie between
    // all. Kills of 5, 3 and 5 give top 5 reached twice, a tie; 5, 3 and 4 give it once, a single
    // winner.
    std::int32_t top = -1;
    std::int32_t reached = 0;
    for (const ServerPlayer* player : all) {
        const std::int32_t kills = getKills(player->getId());
        if (kills > top) {
            top = kills;
            reached = 1;
        } else if (kills == top) {
            ++reached;
        }
    }
    const bool tie = reached > 1;
    closeDPC();
    for (ServerPlayer* player : all) {
        if ((player->getStateFlags() & PLAYER_STATE_IN_ROUND) == 0)
            continue;
        player->setStateFlags(player->getStateFlags() & ~MATCH_END_CLEARED_FLAGS);
        // The mark is cleared for everyone in the round and set again only for the tied, so it
        // cannot be left over from before. Later steps go by this mark and do not compare kills
        // again.
        player->setInSuddenDeath(false);
        // In a tie a human's board stays locked until his client reports the end of the passage;
        // onSuddenDeathStartedClient() unlocks it.
        player->setBoardLock(true, 1);
        if (tie && getKills(player->getId()) == top)
            player->setInSuddenDeath(true);
    }
    // Exactly one of the two waits is started, and isRoundOver() keeps the round open while it
    // runs.
    if (tie) {
        m_suddenDeathStartTimer.start();
        if (DeathmatchGameModeStats* const stats = deathmatchStats())
            stats->setSuddenDeath();
    } else {
        m_endOfMatchTimer.start();
    }
}

// Works in two stages. When the wait after the tie ends, sudden death starts, the players who are
// not tied are put out and the tied get fresh health; when the targetable timer then ends, the
// tied can be targeted again.
void DeathmatchGameModeServer::updateSuddenDeathStart(float dt)
{
    if (m_suddenDeathStartTimer.isRunning()) {
        m_suddenDeathStartTimer.update(dt);
        if (m_suddenDeathStartTimer.isFinished()) {
            m_suddenDeathStartTimer.stop();
            startSuddenDeath(SuddenDeathFoes::Unchanged);
            // Those put out now do not end the round: it ends when one of the tied is left.
            setKillsEndRounds(false);
            m_targetableTimer.start();
            for (ServerPlayer* player : players()) {
                if ((player->getStateFlags() & PLAYER_STATE_IN_ROUND) == 0)
                    continue;
                // His client shows the passage into sudden death and reports its end.
                if (!player->isBot())
                    m_suddenDeathReportsDue.insert(player->getId());
                player->setInDPC(false);
                // Every client of the round fills its board afresh as the sudden-death graphics switch.
                player->expectBoardFill();
                // Nobody carries saved resources into sudden death, so the tied begin on equal
                // terms.
                for (const ResourceKind kind :
                    {ResourceKind::Attack, ResourceKind::Boost, ResourceKind::Defense, ResourceKind::Disrupt})
                    player->setResource(kind, 0);
                // Health 0 puts out a player who was not tied; he needs none of what follows.
                if (!player->isInSuddenDeath()) {
                    player->setHealth(0);
                    continue;
                }
                // A player without a board, a bot, has no client to report the end of the passage,
                // so he gets his active flags here. The others get them in
                // startSuddenDeathPlayer(), after their report.
                if (player->getBoard() == nullptr) {
                    player->setStateFlags(player->getStateFlags() | DEFAULT_ACTIVE_PLAYER_STATE_FLAGS);
                    log(LogLevel::Trace, "DeathmatchGameModeServer::update() - player: ", player->getName(),
                        " DEFAULT_ACTIVE_PLAYER_STATE_FLAGS");
                }
                player->setHealth(getStartHealth());
            }
            setKillsEndRounds(true);
        }
    }
    // This also runs in the step that started the timer. The targetable flag was taken from the
    // tied in endMatchTimer().
    if (m_targetableTimer.isRunning()) {
        m_targetableTimer.update(dt);
        if (m_targetableTimer.isFinished()) {
            m_targetableTimer.stop();
            for (ServerPlayer* player : players())
                if (player->isInSuddenDeath())
                    player->setStateFlags(player->getStateFlags() | PLAYER_STATE_TARGETABLE);
        }
    }
}

void DeathmatchGameModeServer::onSuddenDeathStartedClient(ServerPlayer& player)
{
    if (!isRoundRunning())
        return;
    // Erasing the id is both the check and the mark that it is used: the first report finds it,
    // while a second one, or one from a player who was not in the round, is logged and dropped.
    if (m_suddenDeathReportsDue.erase(player.getId()) == 0) {
        log(LogLevel::Warning, "DeathmatchGameModeServer::onSuddenDeathStartedClient() - dropped, no report due: ",
            player.getName());
        return;
    }
    // One who is out still has his board unlocked below, but gets neither foes nor active flags.
    if (player.isInSuddenDeath())
        startSuddenDeathPlayer(player);
    player.setBoardLock(false, 0);
}

void DeathmatchGameModeServer::startSuddenDeathPlayer(ServerPlayer& player)
{
    // Foes from normal play are replaced by all the others in sudden death: with A, B and C tied,
    // A's foes become B and C. Each client's report does this for its own player only.
    player.clearFoes();
    player.clearContenders();
    for (const ServerPlayer* other : players())
        if (other != &player && other->isInSuddenDeath())
            player.addFoe(other->getId());
    player.setStateFlags(player.getStateFlags() | DEFAULT_ACTIVE_PLAYER_STATE_FLAGS);
    log(LogLevel::Trace, "DeathmatchGameModeServer::startSuddenDeathPlayer() - player: ", player.getName(),
        " DEFAULT_ACTIVE_PLAYER_STATE_FLAGS");
}

// ---- kills and respawns ----

void DeathmatchGameModeServer::onPlayerKilled(ServerPlayer& player)
{
    // In sudden death and in the waits around it no timer is made, so the dead stay out. The timer
    // is stored before the base call, so that getAutoRespawnTimer() already finds it during that
    // call.
    if (isRoundRunning() && isPlayLive()) {
        tamsic::util::Timer timer(m_autoRespawnTime);
        timer.start();
        m_autoRespawnTimers[player.getId()] = timer;
    }
    DefaultGameModeServer::onPlayerKilled(player);
}

void DeathmatchGameModeServer::onPlayerDamaged(std::uint8_t attackerId, std::uint8_t targetId,
    std::int32_t healthDamage, std::int32_t health, std::int32_t, std::int32_t)
{
    // A kill is a hit that took health and left none: 20 damage leaving 0 counts, 20 leaving 5
    // does not. A hit the shield took whole, or one on a player already at 0, has no health damage
    // and is not counted either.
    if (!isRoundRunning() || healthDamage < 1 || health > 0)
        return;
    const ServerPlayer* const attacker = getServer()->getPlayer(attackerId);
    const ServerPlayer* const target = getServer()->getPlayer(targetId);
    if (attacker == nullptr || target == nullptr || (attacker->getStateFlags() & PLAYER_STATE_IN_ROUND) == 0
        || (target->getStateFlags() & PLAYER_STATE_IN_ROUND) == 0)
        return;
    // Once the match timer ended in a tie the counts stand still, since the tie was judged by
    // them.
    if (m_suddenDeathStartTimer.isRunning() || isSuddenDeath())
        return;
    const std::int32_t kills = ++m_kills[attackerId];
    getServer()->send(
        makeMessage(DeathmatchPlayerKillPayload{.id = attackerId, .kills = kills}), GameServer::SEND_MODE);
}

// Brings a dead player back, locked and invincible, and leaves the rest to
// updateRespawnCountdowns(). Both callers here, the auto-respawn timers and the challenge's award,
// have stopped his auto-respawn timer before, so it cannot respawn him twice.
void DeathmatchGameModeServer::respawnPlayer(std::uint8_t id)
{
    ServerPlayer* const player = getServer()->getPlayer(id);
    if (player == nullptr)
        return;
    // He leaves the mission and loses his invitation while he still counts as dead, so the
    // challenge no longer reckons with him once he is back.
    if (DPCMission* const mission = getCurrentMission())
        mission->removePlayer(*player);
    uninviteFromDPC(id);
    log(LogLevel::Trace, "DeathmatchGameModeServer::respawnPlayer() -  player: ", player->getName());
    // Invincible is set before the health comes back, so he does not return to life open to
    // damage.
    player->setStateFlags(player->getStateFlags() | PLAYER_STATE_INVINCIBLE);
    player->setHealth(getStartHealth());
    player->setInDPC(false);
    player->setBoardLock(true, 1);
    // His client fills his board again as he comes back to it.
    player->expectBoardFill();
    if (DeathmatchGameModeStats* const stats = deathmatchStats())
        stats->onPlayerRespawned(*player);
    tamsic::util::Timer countdown(RESPAWN_COUNTDOWN);
    countdown.start();
    m_respawnCountdowns[id] = countdown;

    getServer()->send(makeMessage(DeathmatchPlayerRespawnedPayload{.id = id}), GameServer::SEND_MODE);

    // Attack missiles of others that already target him are sent again, after the message that he
    // is back. The cast picks out the missiles, as an attack ability may be of another type.
    if (ResourceAbilitySystemServer* const abilities = getAbilitySystem()) {
        ResourceAbilitySystemServer::AbilityList targeting;
        abilities->getAbilitiesTargeting(id, targeting, SelfCast::Exclude);
        for (const auto& ability : targeting)
            if (ability->getResourceKind() == ResourceKind::Attack)
                if (auto* missile = dynamic_cast<BaseMissileAbility*>(ability.get()))
                    missile->resendMissiles();
    }
}

void DeathmatchGameModeServer::updateRespawnCountdowns(float dt)
{
    for (auto it = m_respawnCountdowns.begin(); it != m_respawnCountdowns.end();) {
        ServerPlayer* const player = getServer()->getPlayer(it->first);
        if (player == nullptr) {
            it = m_respawnCountdowns.erase(it);
            continue;
        }
        tamsic::util::Timer& countdown = it->second;
        countdown.update(dt);
        // Protection starts partway through the countdown. Without the count() test it would be
        // made anew, and so start over, at every further step while it runs.
        if (countdown.getElapsed() > PROTECTION_DELAY && m_protectionTimers.count(it->first) == 0) {
            player->setStateFlags(player->getStateFlags() | PLAYER_STATE_LATE_JOINER);
            tamsic::util::Timer protection(m_respawnInvincibilityTime);
            protection.start();
            m_protectionTimers[it->first] = protection;
        }
        if (!countdown.isFinished()) {
            ++it;
            continue;
        }
        // The countdown's end lets him play and ends his invincibility, but he does not become
        // targetable here: that waits for his protection timer, which has its own length and may
        // run on.
        player->setStateFlags((player->getStateFlags() & ~PLAYER_STATE_INVINCIBLE) | PLAYING_FLAGS);
        player->setBoardLock(false, 0);
        it = m_respawnCountdowns.erase(it);
    }
}

void DeathmatchGameModeServer::updateProtectionTimers(float dt)
{
    for (auto it = m_protectionTimers.begin(); it != m_protectionTimers.end();) {
        ServerPlayer* const player = getServer()->getPlayer(it->first);
        if (player == nullptr) {
            it = m_protectionTimers.erase(it);
            continue;
        }
        // If the late-joiner flag was taken from him elsewhere, his protection is over at once,
        // whatever time is left on the timer.
        if ((player->getStateFlags() & PLAYER_STATE_LATE_JOINER) == 0) {
            player->setStateFlags(player->getStateFlags() | PLAYER_STATE_TARGETABLE);
            it = m_protectionTimers.erase(it);
            continue;
        }
        it->second.update(dt);
        if (!it->second.isFinished()) {
            ++it;
            continue;
        }
        // The usual end: the late-joiner flag goes and targetable comes in one change of the
        // flags, so there is no state with both or neither in between.
        player->setStateFlags((player->getStateFlags() & ~PLAYER_STATE_LATE_JOINER) | PLAYER_STATE_TARGETABLE);
        it = m_protectionTimers.erase(it);
    }
}

void DeathmatchGameModeServer::updateAutoRespawnTimers(float dt)
{
    // The respawns wait until the loop is done, so that nothing they set off can change the map
    // while it is being walked.
    std::vector<std::uint8_t> due;
    for (auto& [id, timer] : m_autoRespawnTimers) {
        // A paused timer belongs to a challenger held for the next mission; it stands still until
        // clearDPCTimers() resumes it.
        if (!timer.isRunning() || timer.isPaused())
            continue;
        // A timer's first step tells the player his wait at once; the step that ends it tells nothing,
        // since the respawn follows in the same step.
        const bool starting = timer.getElapsed() == 0.0f;
        const std::int32_t before = secondsToWait(timer);
        timer.update(dt);
        const std::int32_t after = secondsToWait(timer);
        // One message for each whole second and not for each step: going from 9.02 to 8.97 seconds
        // left changes the count from 10 to 9 and sends 9, while going from 8.97 to 8.92 sends
        // nothing.
        if ((starting || before != after) && !timer.isFinished())
            sendSecondsToWait(id, after);
        if (timer.isFinished()) {
            timer.stop();
            due.push_back(id);
        }
    }
    for (const std::uint8_t id : due)
        respawnPlayer(id);
}

void DeathmatchGameModeServer::sendSecondsToWait(std::uint8_t id, std::int32_t seconds) const
{
    if (const ServerPlayer* const player = getServer()->getPlayer(id))
        getServer()->sendToPlayer(
            *player, makeMessage(DeathmatchAutorespawnTimerUpdatePayload{.seconds = seconds}), GameServer::SEND_MODE);
}

// ---- the challenge's award ----

void DeathmatchGameModeServer::awardDPCResources(std::uint8_t playerId, std::int32_t)
{
    if (!isRoundRunning() || m_matchEnded)
        return;
    ServerPlayer* const player = getServer()->getPlayer(playerId);
    // Only a player still in the challenge: one whose timer respawned him in this step already is not.
    if (player == nullptr || !player->isInDPC())
        return;
    // Full progress, and with it the smallest award, is what a player gets who has no running
    // timer to measure his wait by.
    float progress = 1.0f;
    const auto own = m_autoRespawnTimers.find(playerId);
    if (own != m_autoRespawnTimers.end()) {
        if (own->second.isRunning() && own->second.getDuration() > 0.0f)
            progress = std::clamp(own->second.getProgress(), 0.0f, 1.0f);
        // Left running, his timer would respawn him a second time after the respawn below.
        own->second.stop();
    }
    // The sooner he wins, the more he gets. With the defaults, a progress of 0.25 gives 8000 *
    // 0.75 + 2000 * 0.25 = 6500 of each resource, between 8000 at the start of his wait and 2000
    // at its end.
    const std::int32_t amount = tamsic::util::truncateToInt32(static_cast<float>(m_dpcMaxResources) * (1.0f - progress)
        + progress * static_cast<float>(m_dpcMinResources));
    for (const ResourceKind kind :
        {ResourceKind::Attack, ResourceKind::Boost, ResourceKind::Defense, ResourceKind::Disrupt}) {
        // The sum is made in 64 bits, so that it cannot overflow before it is cut to the allowed
        // range.
        const std::int64_t total = static_cast<std::int64_t>(player->getResource(kind)) + amount;
        player->setResource(kind, static_cast<std::int32_t>(std::clamp<std::int64_t>(total, 0, PLAYER_MAX_RESOURCE)));
    }
    respawnPlayer(playerId);

    // The winner is already out of the challenge by now, so the loop holds only the others. The
    // mark makes startPlayerDPC() hold those who enter later, until clearDPCTimers() takes it
    // back.
    m_challengersHeld = true;
    for (const ServerPlayer* other : players())
        if (other->isInDPC())
            holdForNextMission(other->getId());
}

// The wait is lengthened before it is held, because holdForNextMission() reckons with the timer's
// duration.
void DeathmatchGameModeServer::startPlayerDPC(ServerPlayer& player)
{
    DefaultGameModeServer::startPlayerDPC(player);
    // A human enters when most of his wait is gone: what is left would not take a mission on the
    // challenge's board. A bot enters at a time of its own.
    if (!player.isBot())
        leaveTimeForAMission(player.getId());
    // One who enters after a completion waits for the next mission with those who were in already.
    if (m_challengersHeld)
        holdForNextMission(player.getId());
}

void DeathmatchGameModeServer::leaveTimeForAMission(std::uint8_t id)
{
    const auto found = m_autoRespawnTimers.find(id);
    if (found == m_autoRespawnTimers.end())
        return;
    tamsic::util::Timer& timer = found->second;
    // Say this comes to 6 seconds and he has waited 8 of 10. With only 2 left, his timer becomes
    // one of 8 + 6 = 14 seconds with 8 gone, so 6 are left and his progress falls from 0.8 to
    // about 0.57.
    const float least = DPC_WAY_ONTO_BOARD + leastWaitForAMission();
    if (!timer.isRunning() || timer.getRemaining() >= least)
        return;
    // The wait is lengthened, not started again: the award still goes by the share of it he waited.
    tamsic::util::Timer longer(timer.getElapsed() + least);
    longer.setElapsed(timer.getElapsed());
    // The new timer takes over the pause of the old one; otherwise a held player's wait would
    // start to run again here.
    if (timer.isPaused())
        longer.pause();
    timer = longer;
    sendSecondsToWait(id, secondsToWait(timer));
}

// A player without a running timer has no wait that could be too short, so he is not too late.
bool DeathmatchGameModeServer::isTooLateForDPC(const ServerPlayer& player) const
{
    const tamsic::util::Timer* const timer = getAutoRespawnTimer(player.getId());
    return timer != nullptr && timer->isRunning() && timer->getRemaining() < DPC_ENTRY_LEAST_WAIT;
}

// Stops a challenger's wait while no mission can be played, so that he is not respawned in the
// pause between two missions.
void DeathmatchGameModeServer::holdForNextMission(std::uint8_t id)
{
    const auto found = m_autoRespawnTimers.find(id);
    if (found == m_autoRespawnTimers.end())
        return;
    tamsic::util::Timer& timer = found->second;
    const float countdown = getDPCMissionCountdownTime();
    // A held timer was credited when it was held: a later completion of the same mission adds nothing.
    if (!timer.isRunning() || timer.isPaused() || timer.getRemaining() <= countdown)
        return;
    // The wait for the next mission (what is left of the completed one's countdown, then the pause
    // before the next) is credited up front as that and a second: one who enters late gets only the
    // wait still to come. What is left is never cut below the least wait for a mission, so that a
    // held player still has time for the next one.
    const DPCMission* const mission = getCurrentMission();
    // Without a mission, or with one whose remaining time is negative, the full mission countdown
    // stands in for the wait.
    const float wait = mission != nullptr && mission->getRemaining() >= 0.0f ? mission->getRemaining() : countdown;
    // With 3 of 10 seconds gone and a wait of 2, the elapsed time becomes 3 + 2 + 1 = 6 and leaves
    // 4. If the least wait were 5, it would stop at 5. Where less than the least wait was left
    // already, this sets the elapsed time back and he gains time.
    timer.setElapsed(std::min(timer.getElapsed() + wait + DPC_MISSION_SPARE, timer.getDuration() - leastWaitForAMission()));
    timer.pause();
    // His "Back in" says what is left of it now, as it will count on once the next mission exists.
    sendSecondsToWait(id, secondsToWait(timer));
}

void DeathmatchGameModeServer::clearDPCTimers()
{
    // The mark is taken back even when play is not live, so that it does not hold players who
    // enter later without a completion before them.
    m_challengersHeld = false;
    if (!isRoundRunning() || !isPlayLive())
        return;
    // Only challengers are ever held; resuming every timer leaves none waiting for a mission for ever.
    for (auto& [id, timer] : m_autoRespawnTimers)
        timer.resume();
}

// ---- session values ----

void DeathmatchGameModeServer::writeGameModeSessionValues(std::map<std::string, std::string>& values)
{
    // This is the time played, not the time left; it is 0 both before the match timer starts and
    // after it ends.
    values["currentGameModeValue"] = decimal(m_matchTimer.isRunning() ? m_matchTimer.getElapsed() : 0.0f);
    values["maxGameModeValue"] = decimal(m_matchTime);
}

} // namespace qv
