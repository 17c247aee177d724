/*
 * Feeds the local player's board from three sources: gestures, host messages and ability messages.
 * Each of them ends as an action pushed on the queue, and update later runs those actions when the
 * board is idle, so a handler's return does not mean that the board has changed. init must succeed
 * before anything can be queued, and it ties the board, queue and player to one game client. The
 * entry points for ticks, fills, explosions and gesture ends first check that this client is still
 * the current one and otherwise drop everything made for it.
 */
#include "game/puzzle/PuzzleModel.h"

#include "engine/core/Log.h"
#include "engine/network/NetworkMessage.h"
#include "game/puzzle/GameClientLink.h"
#include "game/shared/AddPoisonBlockPayload.h"
#include "game/shared/GameMessages.h"
#include "game/shared/PlayerBoardAddStarsPayload.h"
#include "game/shared/PuzzleLockEndedRecord.h"
#include "game/shared/PuzzleLockStartedRecord.h"
#include "game/shared/PuzzleLockUpdateRecord.h"
#include "game/shared/ResourceAbilityHead.h"
#include "game/shared/StarGeneratorStartedRecord.h"
#include "game/shared/Player.h"
#include "game/board/Board.h"
#include "game/puzzle/BoardActionQueue.h"
#include "game/puzzle/BoardExplodeAction.h"
#include "game/puzzle/BoardFillAction.h"
#include "game/board/BoardLock.h"
#include "game/puzzle/BoardLockedAction.h"
#include "game/puzzle/BoardMoveAction.h"
#include "game/puzzle/ClearStarsAction.h"
#include "game/puzzle/PoisonElementAction.h"
#include "game/puzzle/StarElementAction.h"
#include "game/puzzle/StarGeneratorAction.h"

#include <algorithm>
#include <utility>

namespace qv {

using tamsic::network::NetworkMessage;
using tamsic::util::LogLevel;
using tamsic::util::log;

PuzzleModel::PuzzleModel(GameClientSource gameClientSource) : m_gameClientSource(std::move(gameClientSource))
{
}

PuzzleModel::~PuzzleModel()
{
    // The queue refers to the board, so it goes first.
    m_connections.clear();
    m_queue.reset();
    m_board.reset();
}

// The old queue and board go before the client check, so an init that finds no client leaves no
// board at all instead of the previous game's.
void PuzzleModel::init(const BoardSettings& settings)
{
    GameClientLink* const gameClient = m_gameClientSource();
    m_connections.clear();
    m_queue.reset();
    m_board.reset();
    clearGesture();
    m_lockAxis = LOCK_AXIS_NONE;
    m_gameClient = gameClient;
    if (gameClient == nullptr) {
        // Without a game client the board's actions could go nowhere; no board until a game exists.
        m_localPlayer = nullptr;
        log(LogLevel::Error, "PuzzleModel::init() - no game client");
        return;
    }
    // This may be null. Board and queue are still made, but isBoardLocked then stays true, so
    // gestures and explosions are refused and lock messages are ignored.
    m_localPlayer = gameClient->getLocalPlayer();
    // Both handlers capture this and stay registered as long as the session lives, so the model
    // has to outlive their delivery.
    gameClient->addMessageHandler(msg::Game_PlayerBoardAddStars,
                                  [this](const NetworkMessage& message) { onAddStars(message); });
    gameClient->addMessageHandler(msg::Game_AddPoisonBlock,
                                  [this](const NetworkMessage& message) { onAddPoisonBlock(message); });

    if (m_localPlayer != nullptr)
        m_connections.push_back(m_localPlayer->resourceChanged.connect(this, &PuzzleModel::onPlayerResourceChanged));

    BoardSettings clientBoard = settings;
    // With no step time, BoardMoveAction can settle a slide inside its own execute instead of over
    // several ticks.
    clientBoard.moveStepTime = 0.0f;
    clientBoard.isServer = false;
    m_board = std::make_shared<Board>(clientBoard);
    m_queue = std::make_shared<BoardActionQueue>(*m_board, gameClient, m_localPlayer);
}

// Forgets the gesture and the lock axis only. The board, the connections and the queued actions
// stay, and those actions still run.
void PuzzleModel::reset()
{
    clearGesture();
    m_lockAxis = LOCK_AXIS_NONE;
}

// Ends the resource updates from the player. The queue's own connections to the board and the
// client's message handlers are not affected.
void PuzzleModel::disconnectAll()
{
    m_connections.clear();
}

// The source is asked anew on each call, so when a newer game brings another client, the model
// counts as out of date until init has run for it.
bool PuzzleModel::isClientCurrent() const
{
    return m_gameClient != nullptr && m_gameClientSource() == m_gameClient;
}

// Call this before using m_board or m_queue, as it may release both.
bool PuzzleModel::dropIfClientGone()
{
    if (isClientCurrent())
        return false;
    // m_gameClient becomes null below, so the loss is logged once and later calls pass silently.
    if (m_gameClient != nullptr)
        log(LogLevel::Trace, "PuzzleModel - game client gone, board and queued actions dropped");
    m_connections.clear();
    m_queue.reset();
    m_board.reset();
    m_localPlayer = nullptr;
    m_gameClient = nullptr;
    clearGesture();
    return true;
}

void PuzzleModel::update(float dt)
{
    // The drop check comes first because the queue holds pointers into the client. Updating the
    // board before running the queue lets a waiting action start in the same tick in which the
    // board comes to rest.
    if (dropIfClientGone() || !m_board)
        return;
    m_board->update(dt);
    m_queue->run();
}

bool PuzzleModel::isBoardLocked() const
{
    // The order matters: m_localPlayer is dereferenced only after its client has proved current
    // and the pointer non-null.
    return !isClientCurrent() || m_localPlayer == nullptr || m_localPlayer->isBoardLocked();
}

Player* PuzzleModel::getLocalPlayer() const
{
    return isClientCurrent() ? m_localPlayer : nullptr;
}

bool PuzzleModel::hasPendingActions() const
{
    return m_queue && !m_queue->isEmpty();
}

void PuzzleModel::clearGesture()
{
    m_gestureIndex = 0;
    m_gestureAmount = 0;
    m_gestureIsRow = false;
    m_isMoveActive = false;
}

// Opens a gesture if the board is unlocked, present and at rest and no other gesture is open.
// Actions still waiting in the queue do not prevent it.
bool PuzzleModel::beginMove()
{
    if (isBoardLocked()) {
        log(LogLevel::Trace, "m_localPlayer->isBoardLocked()");
        return false;
    }
    if (!m_board || m_board->isActive()) {
        log(LogLevel::Trace, "m_board->isActive()");
        return false;
    }
    if (m_isMoveActive) {
        log(LogLevel::Trace, "m_isMoveActive");
        return false;
    }
    clearGesture();
    m_isMoveActive = true;
    return true;
}

// Steps are only counted here; the board moves when the action pushed by endMove runs. Right,
// right, left gives 1 + 1 - 1 = 1, a move of one cell to the right. An up or down direction
// returns before the line is recorded.
void PuzzleModel::moveRow(std::int32_t row, SlideDirection direction)
{
    if (m_gameClientSource() == nullptr)
        return;
    if (!m_isMoveActive) {
        log(LogLevel::Error, "PuzzleModel::moveRow() - something wrong: ", static_cast<int>(m_isMoveActive));
        return;
    }
    if (direction == SlideDirection::Left)
        --m_gestureAmount;
    else if (direction == SlideDirection::Right)
        ++m_gestureAmount;
    else
        return;
    m_gestureIndex = row;
    m_gestureIsRow = true;
}

// The count is shared with moveRow, so one step right followed by one step down leaves 2, and the
// move becomes two cells down in this column.
void PuzzleModel::moveColumn(std::int32_t column, SlideDirection direction)
{
    if (!m_isMoveActive) {
        log(LogLevel::Error, "PuzzleModel::moveColumn() - something wrong: ", static_cast<int>(m_isMoveActive));
        return;
    }
    if (direction == SlideDirection::Up)
        --m_gestureAmount;
    else if (direction == SlideDirection::Down)
        ++m_gestureAmount;
    else
        return;
    m_gestureIndex = column;
    m_gestureIsRow = false;
}

bool PuzzleModel::endMove()
{
    if (dropIfClientGone() || !m_isMoveActive)
        return false;
    // Steps that cancel out, such as left then right, close the gesture without an action. True
    // means that a move was queued, not that it has been carried out.
    const bool moved = m_gestureAmount != 0 && m_queue;
    if (moved)
        m_queue->push(std::make_shared<BoardMoveAction>(m_gestureIsRow ? Board::Axis::Row : Board::Axis::Column,
                                                        m_gestureAmount, m_gestureIndex));
    m_isMoveActive = false;
    return moved;
}

void PuzzleModel::explode()
{
    // hasCombo judges the board as it is now, so the board must be idle and the queue empty;
    // otherwise a waiting action could change the combos before the explosion runs. m_queue needs
    // no null check of its own because it is created and released together with m_board.
    if (dropIfClientGone() || !m_board || m_board->isActive() || isBoardLocked() || m_isMoveActive || !m_queue->isEmpty() ||
        !m_board->hasCombo())
        return;
    m_queue->push(std::make_shared<BoardExplodeAction>());
}

void PuzzleModel::fillBoard(std::uint32_t seed, float fillTime)
{
    if (dropIfClientGone() || !m_queue)
        return;
    m_queue->push(std::make_shared<BoardFillAction>(seed, fillTime));
    // Listeners get the current resource values as soon as the fill is queued, before the board
    // has been refilled.
    if (m_localPlayer != nullptr && !m_localPlayer->isInDPC())
        raiseResourcesChanged();
}

// Needs a non-null m_localPlayer. fillBoard tests it, and onPlayerResourceChanged compares it with
// the address of a real player.
void PuzzleModel::raiseResourcesChanged()
{
    const Player& player = *m_localPlayer;
    resourcesChanged.emit(player.getResource(ResourceKind::Attack), player.getResource(ResourceKind::Boost),
                          player.getResource(ResourceKind::Defense), player.getResource(ResourceKind::Disrupt));
}

void PuzzleModel::onPlayerResourceChanged(Player& player, ResourceKind, std::int32_t)
{
    if (&player == m_localPlayer)
        raiseResourcesChanged();
}

void PuzzleModel::onAddStars(const NetworkMessage& message)
{
    if (!m_queue)
        return;
    PlayerBoardAddStarsPayload stars;
    const RecordReader reader = readMessage(message, stars);
    if (!reader.isValid()) {
        log(LogLevel::Warning, "PuzzleModel::onAddStars() - ", reader.getReason(), ", message dropped");
        return;
    }
    // A clear request takes precedence, and the count in the same message is then ignored.
    if (stars.clear) {
        m_queue->push(std::make_shared<ClearStarsAction>());
        return;
    }
    std::int32_t count = stars.count;
    // No board can take more stars than it has cells; a larger count would only pile up requests.
    const std::int32_t cells = m_board->getWidth() * m_board->getHeight();
    // On an 8 by 8 board, a count of 100 becomes 64.
    if (count > cells) {
        log(LogLevel::Warning, "PuzzleModel::onAddStars() - star count ", count, " cut to the board's ", cells, " cells");
        count = cells;
    }
    // Each star is an action of its own that picks its cell only when it executes, so the choice
    // is made on the board as the earlier actions left it. A count of zero queues nothing.
    for (std::int32_t i = 0; i < count; ++i)
        m_queue->push(std::make_shared<StarElementAction>(StarChange::Add));
}

void PuzzleModel::onAddPoisonBlock(const NetworkMessage& message)
{
    AddPoisonBlockPayload poison;
    // A message that does not read whole is dropped without a log entry.
    if (m_queue && readMessage(message, poison).isValid())
        m_queue->push(std::make_shared<PoisonElementAction>());
}

void PuzzleModel::onAbilityStarted(ResourceAbilityType abilityType, std::int32_t, const NetworkMessage& message)
{
    if (abilityType == ResourceAbilityType::PuzzleLock)
        lockBoard(message);
    else if (abilityType == ResourceAbilityType::StarGenerator)
        addStarRegion(message);
}

void PuzzleModel::onAbilityUpdated(ResourceAbilityType abilityType, std::int32_t, const NetworkMessage& message)
{
    if (abilityType == ResourceAbilityType::PuzzleLock)
        updateBoardLock(message);
}

void PuzzleModel::onAbilityEnded(ResourceAbilityType abilityType, std::int32_t, const NetworkMessage& message)
{
    if (abilityType == ResourceAbilityType::PuzzleLock)
        unlockBoard(message);
    else if (abilityType == ResourceAbilityType::StarGenerator)
        removeStarRegion();
}

namespace {

// The ability system says why it drops a message; the model passes over what does not read whole.
template <typename Fields>
bool readFields(const NetworkMessage& message, Fields& fields)
{
    return readAbilityFields(message, fields).isValid();
}

} // namespace

void PuzzleModel::lockBoard(const NetworkMessage& message)
{
    PuzzleLockStartedRecord lock;
    if (readFields(message, lock))
        applyLock(lock.target, lock.axis);
}

void PuzzleModel::updateBoardLock(const NetworkMessage& message)
{
    PuzzleLockUpdateRecord lock;
    if (readFields(message, lock))
        applyLock(lock.target, lock.axis);
}

// Start and update messages share this path. Locks aimed at another player are passed over, and
// repeating the current axis queues nothing.
void PuzzleModel::applyLock(std::uint8_t targetId, std::int32_t axis)
{
    if (m_localPlayer == nullptr || m_localPlayer->getId() != targetId || axis == m_lockAxis || !m_queue)
        return;
    // The axis is stored when the action is queued, so getLockAxis can be ahead of
    // boardLockChanged, which is emitted only when the action executes.
    m_lockAxis = axis;
    m_queue->push(std::make_shared<BoardLockedAction>(&boardLockChanged, axis));
}

void PuzzleModel::unlockBoard(const NetworkMessage& message)
{
    PuzzleLockEndedRecord lock;
    if (!readFields(message, lock))
        return;
    // An end message with no lock in force queues nothing, so the view is not told twice.
    if (m_localPlayer == nullptr || m_localPlayer->getId() != lock.target || m_lockAxis == LOCK_AXIS_NONE || !m_queue)
        return;
    m_lockAxis = LOCK_AXIS_NONE;
    m_queue->push(std::make_shared<BoardLockedAction>(&boardLockChanged, LOCK_AXIS_NONE));
}

void PuzzleModel::addStarRegion(const NetworkMessage& message)
{
    StarGeneratorStartedRecord region;
    if (!readFields(message, region) || !m_queue)
        return;
    // Column and row name the region's lowest corner. On an 8 by 8 board each may be 0 to 6, since
    // 7 would put the second cell at 8, past the edge.
    const std::int32_t x = region.column;
    const std::int32_t y = region.row;
    // The region covers two by two cells, all of which must lie on the board.
    if (x < 0 || y < 0 || x >= m_board->getWidth() - 1 || y >= m_board->getHeight() - 1) {
        log(LogLevel::Warning, "PuzzleModel::addStarRegion() - region at ", x, ", ", y, " outside the board ignored");
        return;
    }
    m_queue->push(std::make_shared<StarGeneratorAction>(StarChange::Add, x, y, Board::NO_CELL));
}

// Nothing is read from the end message, so the removal names no position and passes NO_CELL
// throughout.
void PuzzleModel::removeStarRegion()
{
    if (m_queue)
        m_queue->push(
            std::make_shared<StarGeneratorAction>(StarChange::Remove, Board::NO_CELL, Board::NO_CELL, Board::NO_CELL));
}

} // namespace qv
