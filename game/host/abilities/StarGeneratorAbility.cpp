/*
 * Runs one star region for a target: it takes the sender's payment, picks a cell on the target's
 * board and waits until the region is completed or the time is up. start() either sets up a new
 * region, restarts one already running on that target, or gives a bot a star to use instead. The
 * board's signal merely records the result; the next update() returns false, and the system then
 * calls stop(), which tells the target how it ended.
 */
#include "game/host/abilities/StarGeneratorAbility.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/network/NetworkMessage.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/host/match/ServerPlayer.h"
#include "game/shared/GameMessages.h"
#include "game/shared/Player.h"
#include "game/shared/ResourceAbilityType.h"
#include "game/board/Board.h"
#include "game/shared/StarGeneratorEndedRecord.h"
#include "game/shared/StarGeneratorStartedRecord.h"
#include "game/shared/StarGeneratorUpdateRecord.h"

#include <utility>
#include <vector>

namespace qv {

using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

// Share of the duration after which the target is warned: with a duration of 20 seconds, at 17.
constexpr float WARNING_FRACTION = 0.85f;

} // namespace

// Fixed to the Boost resource and level 1, so the level check in start() asks for 2000.
StarGeneratorAbility::StarGeneratorAbility(ResourceAbilitySystemServer& system, std::int32_t instanceId,
    std::uint8_t senderId, std::uint8_t targetId, std::int32_t cost, float duration)
    : ResourceAbility(
          system, ResourceAbilityType::StarGenerator, instanceId, senderId, targetId, duration, ResourceKind::Boost, cost, 1)
{
}

bool StarGeneratorAbility::start(AbilityList& abilities)
{
    ServerPlayer* const sender = getSenderPlayer();
    ServerPlayer* const target = getTargetPlayer();
    if (sender == nullptr || target == nullptr) {
        log(LogLevel::Trace, "StarGeneratorAbility::start() - abort: no sender or target player");
        return false;
    }
    if (sender->isDead()) {
        log(LogLevel::Trace, "StarGeneratorAbility::start() - abort: sender player dead");
        return false;
    }
    const std::int32_t amount = sender->getResource(getResourceKind());
    if (amount < getLevel() * 2000) {
        log(LogLevel::Trace, "StarGeneratorAbility::start() - abort: not at correct level: ", amount);
        return false;
    }
    // Separate from the level check, as the cost may be higher than the threshold: 2000 held
    // against a cost of 2500 would leave -500.
    if (amount - getCost() < 0) {
        log(LogLevel::Trace, "StarGeneratorAbility::start() - abort: not enough resources: ", amount - getCost());
        return false;
    }
    // Paid before the cases below, so a bot's star and a restart cost the same as a new region.
    sender->setResource(getResourceKind(), amount - getCost());
    // A bot has no board to show a region on: it keeps one more star to use while it lives.
    if (auto* const bot = dynamic_cast<BotServerPlayer*>(target)) {
        bot->addStarTimers(1);
        // Nothing is left to tick, so false lets the system drop this object although the star was
        // granted.
        return false;
    }
    Board* const board = target->getBoard();
    if (board == nullptr) {
        log(LogLevel::Trace, "StarGeneratorAbility::start() - abort: no board");
        return false;
    }
    for (const auto& ability : abilities) {
        if (ability->getType() != ResourceAbilityType::StarGenerator || ability->getTarget() != getTarget())
            continue;
        // The type check above makes this cast valid.
        auto& running = static_cast<StarGeneratorAbility&>(*ability);
        // Reset before sendUpdate(), which reads the elapsed time. Clearing m_warned lets the
        // warning come again in the new run. The running ability keeps its region, and this object
        // is dropped.
        running.setElapsed(0.0f);
        running.sendUpdate(Clock::Restarted);
        running.m_warned = false;
        return false;
    }
    // Connected after the restart check, so an object that is about to be dropped never listens to
    // the board.
    m_boardConnections.push_back(
        board->starRegionCompleted.connect(this, &StarGeneratorAbility::onStarRegionCompleted));
    // Must come before the next two statements, which pass on the chosen column and row.
    chooseRegion();
    target->expectStarRegion(m_column, m_row);
    sendToTarget(makeMessage(msg::Game_PlayerResourceAbilityStarted,
        StarGeneratorStartedRecord{
            .duration = getDuration(), .sender = getSender(), .column = m_column, .row = m_row}));
    return true;
}

// Relies on start() having found the target and his board; neither is checked again here.
void StarGeneratorAbility::chooseRegion()
{
    const Board& board = *getTargetPlayer()->getBoard();
    std::vector<Board::GroupPtr> groups;
    board.getGroups(groups);
    std::vector<std::pair<std::int32_t, std::int32_t>> candidates;
    for (const auto& group : groups) {
        // Groups of one to three elements are considered. Each fitting element is its own
        // candidate, so a group of three can be drawn more often than a single one.
        if (group == nullptr || group->empty() || group->size() > 3)
            continue;
        for (const auto& element : *group)
            if (element->getX() < board.getWidth() - 1 && element->getY() < board.getHeight() - 1)
                candidates.emplace_back(element->getX(), element->getY());
    }
    if (candidates.empty()) {
        m_column = tamsic::util::randomInt(0, board.getWidth() - 1);
        m_row = tamsic::util::randomInt(0, board.getHeight() - 1);
        return;
    }
    const auto pick = static_cast<std::size_t>(tamsic::util::randomInt(0, static_cast<std::int32_t>(candidates.size())));
    m_column = candidates[pick].first;
    m_row = candidates[pick].second;
}

void StarGeneratorAbility::sendUpdate(Clock clock) const
{
    sendToTarget(makeMessage(msg::Game_PlayerResourceAbilityUpdate,
        StarGeneratorUpdateRecord{
            .elapsed = getElapsed(), .duration = getDuration(), .restarted = clock == Clock::Restarted}));
}

// Called from the board's signal, so it just notes the outcome and leaves ending to the next
// update(). A packedCell of -1 means that nothing was transformed.
void StarGeneratorAbility::onStarRegionCompleted(std::int32_t, std::int32_t, std::int32_t packedCell)
{
    m_ended = true;
    m_transformed = packedCell != -1;
    m_boardConnections.clear();
}

bool StarGeneratorAbility::update(float seconds, AbilityList&)
{
    if (!m_paused)
        addElapsed(seconds);
    if (m_ended)
        return false;
    // A paused region can't time out, but it still ends on completion or when its target dies or
    // loses his board.
    if (getElapsed() >= getDuration() && !m_paused)
        return false;
    const ServerPlayer* const target = getTargetPlayer();
    if (!isAlive(target) || target->getBoard() == nullptr)
        return false;
    // Reached after the timeout check, so a tick that jumps past the end sends no warning.
    if (getElapsed() / getDuration() >= WARNING_FRACTION && !m_warned) {
        sendUpdate(Clock::Running);
        m_warned = true;
    }
    return true;
}

void StarGeneratorAbility::stop(AbilityList&)
{
    // Disconnected first, so the board can't change m_transformed before it is sent; after a
    // timeout it is still false.
    m_boardConnections.clear();
    markFinished();
    sendToTarget(
        makeMessage(msg::Game_PlayerResourceAbilityEnded, StarGeneratorEndedRecord{.transformed = m_transformed}));
}

} // namespace qv
