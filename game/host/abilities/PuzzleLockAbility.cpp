/*
 * Keeps one axis of the target's board locked until enough combos have been exploded, and swaps
 * the axis at a fixed interval. Progress arrives between ticks, from the board signal or through
 * addUnlockProgress, and just raises a counter and a flag; update turns these into a message or
 * into the end of the lock. A further lock on the same target is folded into the running one by
 * renew. The target's response timer is restarted whenever the lock begins, is renewed or changes
 * axis.
 */
#include "game/host/abilities/PuzzleLockAbility.h"

#include "engine/core/Random.h"
#include "engine/network/NetworkMessage.h"
#include "game/host/match/ServerPlayer.h"
#include "game/shared/GameMessages.h"
#include "game/shared/Player.h"
#include "game/shared/PuzzleLockEndedRecord.h"
#include "game/board/Board.h"
#include "game/shared/PuzzleLockStartedRecord.h"
#include "game/shared/PuzzleLockUpdateRecord.h"
#include "game/shared/ResourceAbilityType.h"

namespace qv {

namespace {

// Axes are numbered 1 and 2, and any value other than 1 gives 1.
std::int32_t otherAxis(std::int32_t axis)
{
    return axis == 1 ? 2 : 1;
}

} // namespace

PuzzleLockAbility::PuzzleLockAbility(ResourceAbilitySystemServer& system, std::int32_t instanceId,
    std::uint8_t senderId, std::uint8_t targetId, std::int32_t cost, float axisChangeTime, std::int32_t minCombos,
    std::int32_t maxCombos)
    : ResourceAbility(
          system, ResourceAbilityType::PuzzleLock, instanceId, senderId, targetId, 0.0f, ResourceKind::Disrupt, cost, 2),
      m_minCombos(minCombos), m_maxCombos(maxCombos), m_axisChangeTime(axisChangeTime)
{
}

bool PuzzleLockAbility::start(AbilityList& abilities)
{
    ServerPlayer* const sender = getSenderPlayer();
    ServerPlayer* const target = getTargetPlayer();
    if (!isAlive(sender) || !isAlive(target) || !debitResource(*sender))
        return false;
    for (const auto& ability : abilities)
        if (ability->getType() == ResourceAbilityType::PuzzleLock && ability->getTarget() == getTarget()) {
            // The new sender has paid by this point; his lock lives on inside the running one, and
            // this instance does not start.
            static_cast<PuzzleLockAbility&>(*ability).renew(getSender());
            return false;
        }
    // A draw of 1 picks axis 1 and any other result picks axis 2, so the value stays within the
    // pair that otherAxis swaps.
    m_lockedAxis = tamsic::util::randomInt(0, 2) == 1 ? 1 : 2;
    // Bots have no board: their progress comes through addUnlockProgress.
    if (Board* const board = target->getBoard())
        m_boardConnections.push_back(board->combosExploded.connect(this, &PuzzleLockAbility::onCombosExploded));
    m_combosRequired = tamsic::util::randomInt(m_minCombos, m_maxCombos + 1);
    broadcast(makeStarted());
    startResponseTimer();
    return true;
}

// Hands the lock to the newest sender and makes it one combo longer while keeping the progress: 3
// done of 4 becomes 3 of 5. The axis flips at once and its timer restarts, so the new axis gets a
// full interval. Clients hear of it from the next update through m_renewed.
void PuzzleLockAbility::renew(std::uint8_t senderId)
{
    setSender(senderId);
    m_axisTimer = 0.0f;
    ++m_combosRequired;
    m_renewed = true;
    m_lockedAxis = otherAxis(m_lockedAxis);
    startResponseTimer();
}

void PuzzleLockAbility::startResponseTimer() const
{
    if (ServerPlayer* const target = getTargetPlayer())
        target->startPuzzleLockResponseTimer();
}

tamsic::network::NetworkMessage PuzzleLockAbility::makeStarted() const
{
    return makeMessage(msg::Game_PlayerResourceAbilityStarted,
        PuzzleLockStartedRecord{.sender = getSender(),
            .target = getTarget(),
            .axis = static_cast<std::uint8_t>(m_lockedAxis),
            .required = m_combosRequired});
}

void PuzzleLockAbility::onCombosExploded(const std::vector<BoardCombo>& combos, std::int32_t)
{
    // Each combo in the list counts as one step, whatever its size; the second argument is not
    // used.
    addUnlockProgress(static_cast<std::int32_t>(combos.size()));
}

void PuzzleLockAbility::addUnlockProgress(std::int32_t count)
{
    m_combosDone += count;
    m_changed = true;
}

bool PuzzleLockAbility::update(float seconds, AbilityList&)
{
    addElapsed(seconds);
    // Tested before the message below, so the last step is not sent as progress; the end message
    // from stop reports it as solved.
    if (m_combosDone >= m_combosRequired)
        return false;
    if (m_changed || m_renewed) {
        broadcast(makeMessage(msg::Game_PlayerResourceAbilityUpdate,
            PuzzleLockUpdateRecord{.sender = getSender(),
                .target = getTarget(),
                .renewed = m_renewed,
                .required = m_combosRequired,
                .done = m_combosDone,
                .axis = static_cast<std::uint8_t>(m_lockedAxis)}));
        m_changed = false;
        m_renewed = false;
    }
    m_axisTimer += seconds;
    // A loop rather than a single test, so a long tick makes up for each missed flip: with an
    // interval of 2 and a timer at 5 the axis flips twice, ends where it was, and 1 second carries
    // over. The interval must be above zero for the loop to finish.
    while (m_axisTimer >= m_axisChangeTime) {
        m_lockedAxis = otherAxis(m_lockedAxis);
        m_axisTimer -= m_axisChangeTime;
        // The message for this tick has already been passed, so clients learn the new axis in the
        // next update.
        m_changed = true;
        startResponseTimer();
    }
    return isAlive(getTargetPlayer());
}

void PuzzleLockAbility::stop(AbilityList&)
{
    markFinished();
    m_boardConnections.clear();
    // The lock can also end because the target died, so solved is worked out from the counters
    // instead of being assumed.
    broadcast(makeMessage(msg::Game_PlayerResourceAbilityEnded,
        PuzzleLockEndedRecord{.target = getTarget(), .solved = m_combosDone >= m_combosRequired}));
    // The target may have left the game since.
    if (ServerPlayer* const target = getTargetPlayer())
        target->disablePuzzleLockCheckActive();
}

void PuzzleLockAbility::sendStartedTo(ServerPlayer& player, const AbilityList&)
{
    sendTo(player, makeStarted());
}

} // namespace qv
