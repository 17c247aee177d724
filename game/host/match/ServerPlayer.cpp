/*
 * Runs the host's side of one player: it checks the board actions sent for him, replays them on
 * the host's copy of his board and turns the results into resources and records. An action goes
 * through receiveBoardAction into the queue, updateServerBoard replays it, and the board's signals
 * come back through onBoardCombo and onChainTransform. Stars, fills and locks that the host
 * announces leave counters, lists and timers which later actions must match; a mismatch drops the
 * action or marks the player a cheater. A player can also be built without a board, so the board
 * paths test for one first. resetRoundState puts the round's state back, and resetForRound calls
 * it before opening a round.
 */
#include "game/host/match/ServerPlayer.h"

#include "engine/core/ConfigFile.h"
#include "engine/core/Exception.h"
#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/network/NetworkMessage.h"
#include "engine/session/SessionPlayer.h"
#include "game/host/match/AbilityReport.h"
#include "game/host/match/AttackHitReport.h"
#include "game/host/match/GameServer.h"
#include "game/board/BoardLock.h"
#include "game/board/BoardSettings.h"
#include "game/shared/CityId.h"
#include "game/shared/PlayerBoardAddStarsPayload.h"
#include "game/shared/PlayerFoeUpdatePayload.h"
#include "game/shared/ResourceAbilityType.h"
#include "game/shared/RuleSetting.h"
#include "game/puzzle/BoardActionQueue.h"
#include "game/puzzle/BoardExplodeAction.h"
#include "game/puzzle/BoardFillAction.h"
#include "game/puzzle/BoardLockedAction.h"
#include "game/puzzle/BoardMoveAction.h"
#include "game/puzzle/ClearStarsAction.h"
#include "game/puzzle/PoisonElementAction.h"
#include "game/puzzle/StarElementAction.h"
#include "game/puzzle/StarGeneratorAction.h"
#include "game/board/Board.h"
#include "game/board/BoardScore.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace qv {

using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

// Record indices.
constexpr std::int32_t RECORD_BIGGEST_TRANSFORM = 0;
constexpr std::int32_t RECORD_BIGGEST_CHAIN_TRANSFORM = 1;
constexpr std::int32_t RECORD_BOARD_CLEARS = 2;
constexpr std::int32_t RECORD_LINE_COMBOS = 3;
constexpr std::int32_t RECORD_STARS_TRANSFORMED = 4;
constexpr std::int32_t RECORD_DEFENSE_STREAK = 5;
constexpr std::int32_t RECORD_REFLECTED = 6;
constexpr std::int32_t RECORD_ZAPPED = 7;
constexpr std::int32_t RECORD_SHOOT_DOWNS = 8;
constexpr std::int32_t RECORD_HEALTH_REGAINED = 9;
constexpr std::int32_t RECORD_KILL_STREAK = 10;
constexpr std::int32_t RECORD_KILLS = 11;
constexpr std::int32_t RECORD_DAMAGE_THIS_LIFE = 12;
constexpr std::int32_t RECORD_ATTACK_COMBO = 13;
constexpr std::int32_t RECORD_PERFECT_HITS = 14;
constexpr std::int32_t RECORD_RADAR_JAMS = 15;
constexpr std::int32_t RECORD_FULL_BLACK_HOLES = 16;
constexpr std::int32_t RECORD_BOOST_SAVES = 17;
constexpr std::int32_t RECORD_POWER_UP_STREAK = 18;

// Ids are bytes on the wire; a live server player holds one until it is destroyed.
std::array<bool, 256>& idsInUse()
{
    // One table for the whole process, made on first use, so ids are unique across all live
    // players and not per server.
    static std::array<bool, 256> inUse{};
    return inUse;
}

// Takes the lowest free id, from 0 to 255, and marks it used; with 0, 1 and 3 taken it gives 2. It
// throws when all 256 are held. The destructor gives the id back.
std::uint8_t acquirePlayerId()
{
    auto& inUse = idsInUse();
    const auto free = std::find(inUse.begin(), inUse.end(), false);
    if (free == inUse.end())
        throw tamsic::util::Exception("ServerPlayer - no free player id");
    *free = true;
    return static_cast<std::uint8_t>(free - inUse.begin());
}

// Adds in 64 bits and clamps to the 32-bit range, so a huge sum stops at the limit instead of
// overflowing: 2147483000 + 1000 gives 2147483647.
std::int32_t saturatingAdd(std::int32_t a, std::int32_t b)
{
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Works on its own copy of the settings. The host's board spends no step time on moves, as it only
// repeats moves already made.
BoardSettings serverBoardSettings(BoardSettings settings)
{
    settings.moveStepTime = 0.0f;
    settings.isServer = true;
    return settings;
}

// The name the host's log lines give each kind of action.
const char* operationName(BoardActionCode code)
{
    switch (code) {
    case BoardActionCode::Move: return "moveBoard";
    case BoardActionCode::Explode: return "explodeBoard";
    case BoardActionCode::StarElement: return "addStar";
    case BoardActionCode::StarGenerator: return "addStarRegion";
    case BoardActionCode::Locked: return "lockBoardAxis";
    case BoardActionCode::Fill: return "fillBoard";
    case BoardActionCode::ClearStars: return "clearStars";
    case BoardActionCode::PoisonElement: return "queuePoisonBlock";
    }
    // Reached only by a code outside the listed values. A new action kind needs its own case
    // above, or its log lines carry this general name.
    return "receiveBoardAction";
}

} // namespace

// Builds a human player with a host board. Members are initialised in the order of their
// declaration, not of this list, and the queue takes *m_board by reference, so m_board has to be
// declared before m_actionQueue.
ServerPlayer::ServerPlayer(GameServer& server, const tamsic::util::ConfigFile& config,
    const std::shared_ptr<tamsic::session::SessionPlayer>& connection, std::wstring name, Seat seat,
    std::int32_t globeSlot, const BoardSettings& board)
    : Player(std::move(name), acquirePlayerId(), globeSlot, seat, Kind::Human),
      m_server(&server),
      m_config(&config),
      m_connection(connection),
      m_board(std::make_shared<Board>(serverBoardSettings(board))),
      m_actionQueue(std::make_unique<BoardActionQueue>(*m_board, nullptr, this, this))
{
    // The duration is cut to whole seconds, so 7.9 becomes 7. The foe lists are still empty here,
    // so the reset sends no removals, and the board's signals are connected only after it.
    resetRoundState(tamsic::util::truncateToInt32(board.starElementDuration), 0);
    m_boardConnections.push_back(m_board->combosExploded.connect(this, &ServerPlayer::onBoardCombo));
    m_boardConnections.push_back(m_board->chainFinished.connect(this, &ServerPlayer::onChainTransform));
}

// Builds a player with no connection, board or queue. Board actions for him are refused in
// mayQueue, and updateServerBoard returns at once.
ServerPlayer::ServerPlayer(GameServer& server, const tamsic::util::ConfigFile& config, std::wstring name,
    std::int32_t globeSlot, Kind kind)
    : Player(std::move(name), acquirePlayerId(), globeSlot, Seat::Guest, kind), m_server(&server), m_config(&config)
{
    resetRoundState(tamsic::util::truncateToInt32(BoardSettings{}.starElementDuration), 0);
}

ServerPlayer::~ServerPlayer()
{
    // The order matters: the connections go first so that no board signal reaches a player being
    // destroyed, and the queue goes before the board it refers to. The id is freed last.
    m_boardConnections.clear();
    m_actionQueue.reset();
    m_board.reset();
    idsInUse()[getId()] = false;
}

void ServerPlayer::onDPCMissionChanged(DPCMission*)
{
}

// ---- checked board operations ----

void ServerPlayer::receiveBoardAction(std::shared_ptr<BoardAction> action)
{
    // The limit is tested before the rules because passesRule uses up counters and expected
    // entries; an action dropped for a full queue leaves them as they were. The action must not be
    // null.
    if (m_actionQueue && m_actionQueue->size() >= MAX_QUEUED_ACTIONS) {
        log(LogLevel::Warning, "ServerPlayer::receiveBoardAction() - board action beyond the queue limit dropped: ",
            getName());
        return;
    }
    if (!mayQueue(operationName(action->code())) || !passesRule(*action))
        return;
    m_actionQueue->push(std::move(action));
}

// Refuses all board actions of a marked cheater or of a player without a board. The operation name
// serves only the log line.
bool ServerPlayer::mayQueue(const char* operation)
{
    if (m_cheater) {
        log(LogLevel::Error, "ServerPlayer::", operation, "() - cheater: ", getName());
        return false;
    }
    if (!m_board) {
        log(LogLevel::Error, "ServerPlayer::", operation, "() - no board exists: ", getName());
        return false;
    }
    return true;
}

// Sets the mark and logs the breach. From then on mayQueue refuses his actions and
// updateServerBoard skips the timer checks; actions already queued are still replayed.
void ServerPlayer::markCheater(const char* breach)
{
    m_cheater = true;
    log(LogLevel::Error, breach, getName());
}

// Picks the check by the action's code and casts without a runtime test, so code() has to match
// the real class. Some checks change state, so call this once for each action. A code outside the
// switch is refused.
bool ServerPlayer::passesRule(const BoardAction& action)
{
    switch (action.code()) {
    case BoardActionCode::Move: return passesLock(static_cast<const BoardMoveAction&>(action));
    case BoardActionCode::StarElement: return passesStarCounter(static_cast<const StarElementAction&>(action));
    case BoardActionCode::StarGenerator: return passesStarRegions(static_cast<const StarGeneratorAction&>(action));
    case BoardActionCode::Locked: return passesLockAnswer(static_cast<const BoardLockedAction&>(action));
    case BoardActionCode::Fill: return passesFillExpected();
    case BoardActionCode::Explode:
    case BoardActionCode::ClearStars:
    case BoardActionCode::PoisonElement: return true;
    }
    return false;
}

bool ServerPlayer::passesLock(const BoardMoveAction& move)
{
    const Board::Axis axis = move.isRow() ? Board::Axis::Row : Board::Axis::Column;
    // The lock binds only while m_lockCheck is on, which is after the lock was confirmed. Moves
    // sent while the confirmation is still pending pass.
    if (m_lockCheck && isSlideLocked(m_lockAxis, axis)) {
        markCheater("PUZZLE LOCK BREACH! CHEATER ");
        return false;
    }
    return true;
}

bool ServerPlayer::passesStarCounter(const StarElementAction& star)
{
    // The test for an add comes first, so removals do not lower the counter. After
    // sendBoardAddStars(2) two adds bring it to 0; a third makes it -1 and marks the player.
    if (star.isAdd() && --m_starQueueCounter < 0) {
        markCheater("STAR QUEUE COUNTER! CHEATER ");
        return false;
    }
    return true;
}

bool ServerPlayer::passesFillExpected()
{
    // A fill wipes the star timers and the lock check, so only the fill the host asked for is taken.
    if (!m_fillExpected) {
        log(LogLevel::Warning, "ServerPlayer::fillBoard() - board fill the host did not ask for dropped: ", getName());
        return false;
    }
    // One request covers one fill: a second is dropped until resetForRound sets the flag again.
    m_fillExpected = false;
    return true;
}

// Follows a region through three stages: expected, placed and completed. After expectStarRegion(2,
// 3), one add at that cell moves it to placed. The first removal that carries a cell moves it to
// completed, the second clears it, and a third is dropped with a warning.
bool ServerPlayer::passesStarRegions(const StarGeneratorAction& region)
{
    // A region completes into a star, so only regions the host's star generator placed count; a
    // removal without a cell only clears the region and earns nothing.
    const auto where = std::make_pair(region.getX(), region.getY());
    if (region.isAdd()) {
        const auto expected = std::find(m_expectedStarRegions.begin(), m_expectedStarRegions.end(), where);
        if (expected == m_expectedStarRegions.end()) {
            log(LogLevel::Warning, "ServerPlayer::addStarRegion() - star region the host did not place dropped: ",
                getName(), " at ", where.first, ", ", where.second);
            return false;
        }
        // Erases a single entry, so a cell expected twice can be added twice. Only the latest
        // placed region is remembered; a new add replaces the one before.
        m_expectedStarRegions.erase(expected);
        m_placedStarRegion = where;
        return true;
    }
    if (region.getPackedCell() == Board::NO_CELL)
        return true;
    // An empty optional equals no cell, so with nothing placed this test fails and the completed
    // region is tried next.
    if (m_placedStarRegion == where) {
        m_placedStarRegion.reset();
        m_completedStarRegion = where;
        return true;
    }
    if (m_completedStarRegion == where) {
        m_completedStarRegion.reset();
        return true;
    }
    log(LogLevel::Warning, "ServerPlayer::addStarRegion() - completed star region the host did not place dropped: ",
        getName(), " at ", where.first, ", ", where.second);
    return false;
}

bool ServerPlayer::passesLockAnswer(const BoardLockedAction& lock)
{
    // While a lock waits for its confirmation only a locked axis answers it.
    if (lock.getAxis() == 0 && m_lockResponseTimer.isRunning()) {
        log(LogLevel::Warning, "ServerPlayer::lockBoardAxis() - axis 0 while a lock awaits confirmation dropped: ",
            getName());
        return false;
    }
    return true;
}

// ---- replay hooks and the lock handshake ----

void ServerPlayer::setBoardLockAxis(std::int32_t axis)
{
    // An unlocked axis never stands for the confirmation of a pending lock.
    if (axis == 0 && m_lockResponseTimer.isRunning())
        return;
    log(LogLevel::Trace, "ServerPlayer::setBoardLockAxis() - stop timer, enable PL check");
    // A locked axis confirms the pending lock: it ends the wait and turns on the check that
    // passesLock reads. Axis 0 leaves m_lockCheck as it is, so callers that want it off must also
    // call disablePuzzleLockCheckActive.
    m_lockAxis = axis;
    m_lockResponseTimer.stop();
    if (axis != 0)
        m_lockCheck = true;
}

void ServerPlayer::startStarTimer(std::int32_t elementId)
{
    // Starts from zero again if the element already has a timer.
    m_starTimers[elementId] = 0.0f;
}

void ServerPlayer::stopStarTimer(std::int32_t elementId)
{
    // Erasing an id without a timer does nothing, so callers need not know whether the element was
    // a star.
    m_starTimers.erase(elementId);
}

void ServerPlayer::onBoardFilled()
{
    log(LogLevel::Trace, "ServerPlayer::onBoardFilled()");
    m_starTimers.clear();
    // Has no effect while a lock awaits confirmation, so a fill does not end that wait; the
    // response timer runs on and a locked axis is still owed.
    setBoardLockAxis(0);
    disablePuzzleLockCheckActive();
}

void ServerPlayer::startPuzzleLockResponseTimer()
{
    log(LogLevel::Trace, "ServerPlayer::startPuzzleLockResponseTimer() - start timer, waiting for respons");
    // The old check goes off while the new lock is pending, because his client may still move
    // under the axis it had before. setBoardLockAxis turns it on again with the confirmed axis.
    disablePuzzleLockCheckActive();
    m_lockResponseTimer.start();
}

void ServerPlayer::disablePuzzleLockCheckActive()
{
    log(LogLevel::Trace, "ServerPlayer::disablePuzzleLockCheckActive() - disable PL check");
    m_lockCheck = false;
}

void ServerPlayer::expectStarRegion(std::int32_t x, std::int32_t y)
{
    m_expectedStarRegions.emplace_back(x, y);
}

void ServerPlayer::sendBoardAddStars(std::int32_t count)
{
    // The counter is raised by the number announced, so that the adds coming back can be matched
    // in passesStarCounter. It saturates, since a wrap to a negative value would mark the player
    // at his next add.
    m_starQueueCounter = saturatingAdd(m_starQueueCounter, count);
    getServer().sendToPlayer(
        *this, makeMessage(PlayerBoardAddStarsPayload{.clear = false, .count = count}), GameServer::SEND_MODE);
}

// Leaves m_starQueueCounter alone, so adds announced before the clear still pass.
void ServerPlayer::sendBoardClearStars()
{
    getServer().sendToPlayer(
        *this, makeMessage(PlayerBoardAddStarsPayload{.clear = true, .count = 0}), GameServer::SEND_MODE);
}

// Also closes the round: with m_roundActive off, setHealth no longer counts regained health.
void ServerPlayer::clearStarTimers()
{
    m_starTimers.clear();
    m_roundActive = false;
}

// ---- per step ----

void ServerPlayer::updateServerBoard(float dt)
{
    if (!m_board)
        return;
    // The board advances before the queued actions are replayed, and the timers come last, so an
    // action that arrived in time can stop its star timer or confirm its lock before the limit is
    // tested. The queue is built together with the board, so the one null test covers both.
    m_board->update(dt);
    m_actionQueue->run();
    if (m_cheater)
        return;
    // His client reports an expired star and answers a lock only once his board is at rest, as the
    // host's copy shows it: a slow board's fall under the match's own rules is no breach, so the grace
    // and the lock's wait run only while that copy is at rest with nothing waiting to replay.
    const bool atRest = !m_board->isActive() && m_actionQueue->isEmpty();
    updateStarTimers(dt, atRest);
    if (atRest)
        updateLockResponseTimer(dt);
}

// Ages each star and marks the player when one outlives its duration plus the grace time. Actions
// that stop a timer in time keep it from getting here.
void ServerPlayer::updateStarTimers(float dt, bool atRest)
{
    const float duration = m_board->getStarDuration();
    const float limit = duration + STAR_GRACE_TIME;
    for (auto& [id, elapsed] : m_starTimers) {
        elapsed += dt;
        // While the board is busy the age is held at the duration, so the grace starts afresh at
        // rest. With a duration of 10, an age of 11 falls back to 10 when the board starts to
        // move.
        if (!atRest)
            elapsed = std::min(elapsed, duration);
        if (elapsed > limit) {
            markCheater("STAR TIMER BREACH! CHEATER ");
            m_starTimers.clear();
            // The return is needed: the clear has invalidated the loop's iterator. One breach is
            // enough to mark him.
            return;
        }
    }
}

void ServerPlayer::updateLockResponseTimer(float dt)
{
    if (!m_lockResponseTimer.isRunning())
        return;
    m_lockResponseTimer.update(dt);
    if (!m_lockResponseTimer.isFinished())
        return;
    // Stopped before the mark, so one missed answer is reported once.
    m_lockResponseTimer.stop();
    markCheater("PUZZLE LOCK TIMER BREACH! CHEATER ");
}

void ServerPlayer::update(float dt)
{
    addPlayTime(dt);
    for (auto combo = m_attackCombos.begin(); combo != m_attackCombos.end();) {
        combo->second.elapsed += dt;
        if (combo->second.elapsed < ATTACK_COMBO_WINDOW) {
            ++combo;
            continue;
        }
        log(LogLevel::Debug, "Aborting attack combo: ", combo->second.damage);
        // erase gives the next valid iterator; advancing the erased one would be undefined. An
        // entry goes as soon as its age reaches the window, not only when it passes it.
        combo = m_attackCombos.erase(combo);
    }
}

// Every resource kind ages together here; onResourceAbilityUsed sets the used kind back to zero.
void ServerPlayer::addPlayTime(float dt)
{
    for (float& idle : m_idleTimes)
        idle += dt;
}

// Gives the seconds since the last damaging hit on the target and the damage added up so far, or
// nothing if no combo is open.
std::optional<std::pair<float, std::int32_t>> ServerPlayer::getAttackCombo(std::uint8_t targetId) const
{
    const auto combo = m_attackCombos.find(targetId);
    if (combo == m_attackCombos.end())
        return std::nullopt;
    return std::make_pair(combo->second.elapsed, combo->second.damage);
}

// ---- round resets ----

void ServerPlayer::resetRoundState(std::int32_t starDuration, std::int32_t flags)
{
    Player::resetState();
    m_roundActive = false;
    // Set after the base reset so that the given flags have the last word.
    setStateFlags(flags);
    m_starDuration = static_cast<float>(starDuration);

    m_idleTimes.fill(0.0f);
    m_starTimers.clear();
    m_starQueueCounter = 0;
    // Comes before setBoardLockAxis(0), which is ignored while the response timer runs.
    m_lockResponseTimer.reset(LOCK_RESPONSE_TIME);
    setBoardLockAxis(0);
    m_fillExpected = false;
    m_expectedStarRegions.clear();
    m_placedStarRegion.reset();
    m_completedStarRegion.reset();

    if (m_board) {
        m_board->reset();
        m_board->setStarDuration(static_cast<float>(starDuration));
    }

    m_roundRecords.reset();
    m_boardClears = 0;
    m_lineCombos = 0;
    m_starsTransformed = 0;
    m_kills = 0;
    m_killStreak = 0;
    m_damageThisLife = 0;
    m_perfectHitStreak = 0;
    m_healthRegained = 0;
    m_defenseStreak = 0;
    m_missileShootDowns = 0;
    m_fullBlackHoles = 0;
    m_chainResources = 0;
    m_missileBoostSaves = 0;
    m_radarJams = 0;
    m_dpcScore = 0;
    m_attackCombos.clear();

    // Read again at each reset, so changed rule values take effect from the next one.
    readRoundRules();
    // Clearing goes through the send path: each listed foe and contender gets a removal message,
    // which keeps the client's lists in step with these.
    clearFoes();
    clearContenders();
    m_damageFactor = 1.0f;
}

void ServerPlayer::resetForRound(std::int32_t starDuration, std::int32_t flags)
{
    resetRoundState(starDuration, flags);
    // Set after resetRoundState, which turns both this flag and m_fillExpected off.
    m_roundActive = true;
    // His client fills its board for the round and reports the fill.
    m_fillExpected = true;
}

void ServerPlayer::readRoundRules()
{
    const tamsic::util::ConfigFile& config = *m_config;
    const auto factor = [&config](const char* key, float defaultValue) {
        // NotNegative keeps a factor or bonus from turning a gain into a loss. The default given
        // here is the value for a missing key.
        return readRuleSetting(config, key, defaultValue, SettingRange::NotNegative);
    };
    const auto bonus = [&config](const char* key, std::int32_t defaultValue) {
        return readRuleSetting(config, key, defaultValue, SettingRange::NotNegative);
    };
    m_resourcesLowMultiplier = factor("ModifierResourcesLowMultiplier", 0.5f);
    m_resourcesHighMultiplier = factor("ModifierResourcesHighMultiplier", 2.0f);
    m_chainsOnlyMultiplier = factor("ModifierChainsOnlyMultiplier", 2.0f);
    m_attackResourceBonus = bonus("CitySkillFollyRogerAttackResourceBonus", 150);
    m_enemyKilledResourceBonus = bonus("CitySkillFollyRogerEnemyKilledResourceBonus", 500);
    m_foeKilledResourceBonus = bonus("CitySkillFollyRogerFoeKilledResourceBonus", 1000);
    m_chainComboModifier = factor("CitySkillTheWizChainComboModifier", 0.15f);
    m_healBonus = factor("CitySkillRobotFactoryHealBonus", 0.1f);
}

// ---- resources and records ----

void ServerPlayer::onBoardCombo(const ComboList& combos, std::int32_t chainCount)
{
    if (!m_board)
        return;
    if ((getStateFlags() & PLAYER_STATE_BOARD_ACTIVE) != 0) {
        const float chainFactor = isCity(CityId::TheWiz) ? m_chainComboModifier : 1.0f;
        std::int32_t attack = 0;
        std::int32_t boost = 0;
        std::int32_t disrupt = 0;
        std::int32_t defense = 0;
        computeBoardResources(*m_board, combos, chainCount, chainFactor, 1.0f, attack, boost, disrupt, defense);
        setResource(ResourceKind::Attack, saturatingAdd(getResource(ResourceKind::Attack), attack));
        setResource(ResourceKind::Boost, saturatingAdd(getResource(ResourceKind::Boost), boost));
        setResource(ResourceKind::Defense, saturatingAdd(getResource(ResourceKind::Defense), defense));
        setResource(ResourceKind::Disrupt, saturatingAdd(getResource(ResourceKind::Disrupt), disrupt));
        // Only explosions after the first in a chain feed this sum, which onChainTransform turns
        // into a record and empties.
        if (chainCount > 0)
            m_chainResources = saturatingAdd(m_chainResources, attack + boost + defense + disrupt);

        std::int64_t blocks = 0;
        for (const BoardCombo& combo : combos) {
            blocks += combo.size;
            m_lineCombos += static_cast<std::int32_t>(combo.lines.size());
            for (const auto& element : combo.elements) {
                // An exploded star can no longer expire, so its timer must go, or the player would
                // be marked for it later.
                stopStarTimer(element->getId());
                if (element->isStar())
                    ++m_starsTransformed;
            }
        }
        if (!isInDPC()) {
            // A clear means that the combos' sizes add up to the whole board: 36 blocks on a 6 by
            // 6 board. The product is made in 64 bits to match the sum.
            if (blocks == static_cast<std::int64_t>(m_board->getWidth()) * m_board->getHeight()) {
                ++m_boardClears;
                m_roundRecords.setRecord(RECORD_BOARD_CLEARS, static_cast<float>(m_boardClears));
            }
            m_roundRecords.setRecord(RECORD_LINE_COMBOS, static_cast<float>(m_lineCombos));
            m_roundRecords.setRecord(RECORD_STARS_TRANSFORMED, static_cast<float>(m_starsTransformed));
        }
    }
    combosExploded.emit(*this, combos, chainCount);
}

void ServerPlayer::onChainTransform(const ChainWaves& waves, std::int32_t chainCount)
{
    if (!m_board)
        return;
    if (!isInDPC() && (getStateFlags() & PLAYER_STATE_BOARD_ACTIVE) != 0) {
        std::size_t widest = 0;
        std::size_t lines = 0;
        for (const ComboList& wave : waves) {
            // Only waves whose first combo has chain 0 count here; waves further down the chain
            // enter the record through chainCount alone.
            if (wave.empty() || wave.front().chain != 0)
                continue;
            widest = std::max(widest, wave.size());
            for (const BoardCombo& combo : wave)
                lines += combo.lines.size();
        }
        // Packs three figures into one number with the widest wave weighing most: 3 combos at
        // once, 2 lines and a chain count of 4 give 3000 + 200 + 40 = 3240.
        m_roundRecords.setRecord(RECORD_BIGGEST_TRANSFORM,
            static_cast<float>(widest) * 1000.0f + static_cast<float>(lines) * 100.0f +
                static_cast<float>(chainCount) * 10.0f);
        // Chain resources of 5000 give 2.5. The sum is then emptied so that the next chain starts
        // from nothing.
        const float chainTransform = static_cast<float>(m_chainResources) / 2000.0f;
        m_roundRecords.setRecord(RECORD_BIGGEST_CHAIN_TRANSFORM, chainTransform);
        m_chainResources = 0;
        log(LogLevel::Debug, "Biggest chain transform: ", chainTransform);
    }
    chainFinished.emit(*this, waves, chainCount);
}

void ServerPlayer::addToAllResources(std::int32_t amount)
{
    for (const ResourceKind kind :
        {ResourceKind::Attack, ResourceKind::Boost, ResourceKind::Defense, ResourceKind::Disrupt})
        setResource(kind, saturatingAdd(getResource(kind), amount));
}

// ---- health and damage ----

void ServerPlayer::setHealth(std::int32_t value)
{
    const bool wasDead = isDead();
    const std::int32_t before = getHealth();
    Player::setHealth(value);
    // Measured from the health really stored, not from the value asked for. If the base class
    // holds 120 down to 100, a player at 95 gains 5.
    const std::int32_t gain = getHealth() - before;
    const bool invincible = (getStateFlags() & PLAYER_STATE_INVINCIBLE) != 0;
    // A rise from death is a new life and not a recovery, so wasDead is taken before the change.
    if (gain > 0 && m_roundActive && !wasDead && !invincible && !isInDPC()) {
        m_healthRegained += gain;
        m_roundRecords.setRecord(RECORD_HEALTH_REGAINED, static_cast<float>(m_healthRegained));
    }
    if (gain < 0)
        m_defenseStreak = 0;
    // Death ends the counts that belong to one life; the round's totals, such as m_kills, stay.
    if (isDead()) {
        m_damageThisLife = 0;
        m_killStreak = 0;
    }
}

void ServerPlayer::applyDamage(std::uint8_t attackerId, std::int32_t amount)
{
    // Damage only takes away; a negative amount would be a heal in disguise.
    if (amount <= 0)
        return;
    std::int32_t healthDamage = 0;
    std::int32_t shieldDamage = 0;
    // A shield takes the whole hit and nothing carries over: with shield 20, a hit of 50 leaves
    // the health untouched. Only a hit that finds no shield reaches it.
    if (getShield() > 0) {
        const std::int32_t before = getShield();
        setShield(saturatingAdd(before, -amount));
        shieldDamage = before - getShield();
    } else {
        const std::int32_t before = getHealth();
        setHealth(saturatingAdd(before, -amount));
        healthDamage = before - getHealth();
    }
    // The amounts are the differences really applied, so a hit that changed nothing sends no
    // signal.
    if (healthDamage != 0 || shieldDamage != 0)
        damaged.emit(attackerId, getId(), healthDamage, getHealth(), shieldDamage, getShield());
}

// Credits the attacker for a hit. City bonuses need him alive, while damage and kill records count
// even if he died before it landed.
void ServerPlayer::onAttackHitDealt(const AttackHitReport& report)
{
    const bool alive = !isDead();
    if (isCity(CityId::FollyRoger) && alive) {
        // Only the highest matching bonus is paid: with the defaults, killing a foe gives 1000,
        // not 1000 + 500. The amount goes to each of the four resources.
        std::int32_t bonus = 0;
        if (report.foeKilled)
            bonus = m_foeKilledResourceBonus;
        else if (report.killed)
            bonus = m_enemyKilledResourceBonus;
        else if (report.damage != 0 && report.perfectHit)
            bonus = m_attackResourceBonus;
        if (bonus > 0)
            addToAllResources(bonus);
    }
    if (isCity(CityId::RobotFactory) && report.perfectHit && alive) {
        const std::int32_t heal =
            tamsic::util::truncateToInt32(std::round(static_cast<float>(report.damage) * m_healBonus));
        // With the default 0.1, a perfect hit of 48 heals 4.8, rounded to 5. It repairs the shield
        // while one is up, otherwise the health, where setHealth may count it as regained.
        if (getShield() > 0)
            setShield(saturatingAdd(getShield(), heal));
        else
            setHealth(saturatingAdd(getHealth(), heal));
    }
    m_damageThisLife = saturatingAdd(m_damageThisLife, report.damage);
    m_roundRecords.setRecord(RECORD_DAMAGE_THIS_LIFE, static_cast<float>(m_damageThisLife));
    if (report.killed) {
        ++m_kills;
        m_roundRecords.setRecord(RECORD_KILLS, static_cast<float>(m_kills));
        ++m_killStreak;
        m_roundRecords.setRecord(RECORD_KILL_STREAK, static_cast<float>(m_killStreak));
    }
}

void ServerPlayer::incrementDefenseStreak()
{
    ++m_defenseStreak;
    m_roundRecords.setRecord(RECORD_DEFENSE_STREAK, static_cast<float>(m_defenseStreak));
}

// ---- abilities ----

void ServerPlayer::onResourceAbilityUsed(const AbilityReport& ability)
{
    // This and the idle time change for any report passed in; the records below need the player to
    // be the sender.
    setStateFlags(getStateFlags() & ~PLAYER_STATE_LATE_JOINER);
    m_idleTimes[toIndex(ability.resourceKind)] = 0.0f;
    if (ability.senderId != getId())
        return;
    if (ability.type == ResourceAbilityType::MissileZapper)
        m_roundRecords.setRecord(RECORD_ZAPPED, static_cast<float>(ability.count));
    else if (ability.type == ResourceAbilityType::MissileReflector)
        m_roundRecords.setRecord(RECORD_REFLECTED, static_cast<float>(ability.count));
}

void ServerPlayer::onAbilityEvent(const AbilityReport& ability)
{
    if (isInDPC() || ability.senderId != getId())
        return;

    if (ability.type == ResourceAbilityType::PowerUp) {
        // The count is one behind the streak: a report with count 2 records a streak of 3.
        const std::int32_t streak = saturatingAdd(ability.count, 1);
        m_roundRecords.setRecord(RECORD_POWER_UP_STREAK, static_cast<float>(streak));
        log(LogLevel::Debug, "power up streak complete:", streak);
    }
    if (ability.type == ResourceAbilityType::MissileBoost) {
        m_missileBoostSaves = saturatingAdd(m_missileBoostSaves, ability.count);
        m_roundRecords.setRecord(RECORD_BOOST_SAVES, static_cast<float>(m_missileBoostSaves));
        log(LogLevel::Debug, "missile defense saves: ", m_missileBoostSaves);
    }
    if (ability.resourceKind == ResourceKind::Attack) {
        const std::int32_t damage = ability.damageDealt;
        if (damage > 0) {
            // Combos are kept per target. Each damaging hit restarts the window and adds up: 20
            // and then 30 in time give 50. The first hit creates the entry, and update removes it
            // when the window runs out.
            AttackCombo& combo = m_attackCombos[ability.targetId];
            combo.elapsed = 0.0f;
            combo.damage = saturatingAdd(combo.damage, damage);
            const Player* sender = getServer().getPlayer(ability.senderId);
            const Player* target = getServer().getPlayer(ability.targetId);
            // The names serve only the log; the combo counts even if one of the two is no longer
            // on the server.
            if (sender != nullptr && target != nullptr)
                log(LogLevel::Debug, "Attack combo refresh: ", combo.damage, ", sender: ", sender->getName(),
                    ", target: ", target->getName());
            m_roundRecords.setRecord(RECORD_ATTACK_COMBO, static_cast<float>(combo.damage));
        }
        if (ability.perfectHit && damage > 0) {
            ++m_perfectHitStreak;
            m_roundRecords.setRecord(RECORD_PERFECT_HITS, static_cast<float>(m_perfectHitStreak));
        } else {
            // Any attack report without both damage and a perfect hit breaks the streak, a miss
            // included.
            m_perfectHitStreak = 0;
        }
    }
    if (ability.type == ResourceAbilityType::MissileDefense && ability.succeeded) {
        ++m_missileShootDowns;
        m_roundRecords.setRecord(RECORD_SHOOT_DOWNS, static_cast<float>(m_missileShootDowns));
    }
    if (ability.type == ResourceAbilityType::BlackHole && ability.succeeded) {
        ++m_fullBlackHoles;
        m_roundRecords.setRecord(RECORD_FULL_BLACK_HOLES, static_cast<float>(m_fullBlackHoles));
    }
    if (ability.type == ResourceAbilityType::RadarJam) {
        m_radarJams = saturatingAdd(m_radarJams, ability.count);
        m_roundRecords.setRecord(RECORD_RADAR_JAMS, static_cast<float>(m_radarJams));
    }
}

// ---- foes and contenders ----

void ServerPlayer::sendFoeUpdate(FoeList list, FoeChange change, std::uint8_t id)
{
    const PlayerFoeUpdatePayload update{.foes = list == FoeList::Foes, .added = change == FoeChange::Added, .id = id};
    getServer().sendToPlayer(*this, makeMessage(update), GameServer::SEND_MODE);
}

// Appends without looking for the id, so adding it twice lists it twice; removeFoe then drops both
// entries with one message.
void ServerPlayer::addFoe(std::uint8_t id)
{
    m_foes.push_back(id);
    sendFoeUpdate(FoeList::Foes, FoeChange::Added, id);
}

void ServerPlayer::removeFoe(std::uint8_t id)
{
    std::erase(m_foes, id);
    // Sent even if the id was not listed.
    sendFoeUpdate(FoeList::Foes, FoeChange::Removed, id);
}

void ServerPlayer::clearFoes()
{
    // The messages are made from the list, so it may be emptied only afterwards.
    for (const std::uint8_t id : m_foes)
        sendFoeUpdate(FoeList::Foes, FoeChange::Removed, id);
    m_foes.clear();
}

void ServerPlayer::addContender(std::uint8_t id)
{
    m_contenders.push_back(id);
    sendFoeUpdate(FoeList::Contenders, FoeChange::Added, id);
}

void ServerPlayer::removeContender(std::uint8_t id)
{
    std::erase(m_contenders, id);
    sendFoeUpdate(FoeList::Contenders, FoeChange::Removed, id);
}

// Works as clearFoes does, on the list of contenders; an empty list sends nothing.
void ServerPlayer::clearContenders()
{
    for (const std::uint8_t id : m_contenders)
        sendFoeUpdate(FoeList::Contenders, FoeChange::Removed, id);
    m_contenders.clear();
}

bool ServerPlayer::isFoe(std::uint8_t id) const
{
    return std::find(m_foes.begin(), m_foes.end(), id) != m_foes.end();
}

bool ServerPlayer::isContender(std::uint8_t id) const
{
    return std::find(m_contenders.begin(), m_contenders.end(), id) != m_contenders.end();
}

} // namespace qv
