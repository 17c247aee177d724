#pragma once

#include "engine/core/Signal.h"
#include "game/board/BoardSettings.h"
#include "game/board/SlideDirection.h"
#include "game/shared/ResourceAbilityType.h"
#include "game/shared/ResourceKind.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace tamsic::network {
class NetworkMessage;
}

namespace qv {

class Board;
class BoardActionQueue;
class GameClientLink;
class Player;

// The client's owner of the local player's board. It turns the player's gestures into move and
// explode actions, the host's board messages and the ability messages into the matching actions,
// runs the board and its action queue every tick, and tells the view about the local player's
// resources and the puzzle-lock axis.
class PuzzleModel {
public:
    // Finds the current game client, or none between games.
    using GameClientSource = std::function<GameClientLink*()>;

    explicit PuzzleModel(GameClientSource gameClientSource);
    ~PuzzleModel();

    PuzzleModel(const PuzzleModel&) = delete;
    PuzzleModel& operator=(const PuzzleModel&) = delete;

    // A fresh board and queue for a new game, with the game's board settings; actions still queued
    // from the previous game are dropped. The board is the client's own whatever the settings say:
    // not a server copy, and its slides complete in the first update.
    void init(const BoardSettings& settings);
    void reset();
    void disconnectAll();
    void update(float dt);

    std::shared_ptr<Board> getBoard() const { return m_board; }
    // The local player's between-rounds freeze; true while there is no local player or game client.
    bool isBoardLocked() const;
    std::int32_t getLockAxis() const { return m_lockAxis; }
    // The local player the board was made for, while its game client is current; else none.
    Player* getLocalPlayer() const;
    bool hasPendingActions() const;

    // A gesture: begin, one-cell steps along rows (left, right) or columns (up, down), end.
    // The net number of steps becomes one move of the line touched last.
    bool beginMove();
    void moveRow(std::int32_t row, SlideDirection direction);
    void moveColumn(std::int32_t column, SlideDirection direction);
    bool endMove();
    void explode();

    // The round's fill, with the host's announced seed and fill time.
    void fillBoard(std::uint32_t seed, float fillTime);

    void onPlayerResourceChanged(Player& player, ResourceKind kind, std::int32_t delta);
    void onAddStars(const tamsic::network::NetworkMessage& message);
    void onAddPoisonBlock(const tamsic::network::NetworkMessage& message);

    // Called by the client's ability system for every ability message it handles.
    void onAbilityStarted(ResourceAbilityType abilityType, std::int32_t abilityId, const tamsic::network::NetworkMessage& message);
    void onAbilityUpdated(ResourceAbilityType abilityType, std::int32_t abilityId, const tamsic::network::NetworkMessage& message);
    void onAbilityEnded(ResourceAbilityType abilityType, std::int32_t abilityId, const tamsic::network::NetworkMessage& message);

    tamsic::util::Signal<std::int32_t, std::int32_t, std::int32_t, std::int32_t> resourcesChanged; // attack, boost, defense, disrupt
    tamsic::util::Signal<std::int32_t> boardLockChanged; // lock axis

private:
    void clearGesture();
    // Once the game client the board was made for is gone, its board, queue and local player go
    // too: they point into that client. True when they are gone (or never were).
    bool dropIfClientGone();
    bool isClientCurrent() const;
    void raiseResourcesChanged();
    void lockBoard(const tamsic::network::NetworkMessage& message);
    void updateBoardLock(const tamsic::network::NetworkMessage& message);
    void applyLock(std::uint8_t targetId, std::int32_t axis);
    void unlockBoard(const tamsic::network::NetworkMessage& message);
    void addStarRegion(const tamsic::network::NetworkMessage& message);
    void removeStarRegion();

    GameClientSource m_gameClientSource;
    std::shared_ptr<Board> m_board;
    std::int32_t m_gestureIndex = 0;
    std::int32_t m_gestureAmount = 0;
    bool m_gestureIsRow = false;
    bool m_isMoveActive = false;
    Player* m_localPlayer = nullptr;
    // The client the board and queue were made for.
    GameClientLink* m_gameClient = nullptr;
    tamsic::util::ConnectionList m_connections;
    std::shared_ptr<BoardActionQueue> m_queue;
    std::int32_t m_lockAxis = 0;
};

} // namespace qv
