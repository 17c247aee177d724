#pragma once

#include "engine/core/Connection.h"

#include <cstdint>
#include <deque>
#include <memory>

namespace qv {

class Board;
class BoardAction;
class GameClientLink;
class Player;
class ServerBoardHooks;

// The board actions waiting for one board, first in first out. An action runs only while the board
// is idle, so the client and the host's copy meet every action at the same rest point. On the client
// the queue also turns timed-out stars and completed star regions into actions, so that they travel
// to the host like any other change.
class BoardActionQueue {
public:
    // The board and the player (if any) must outlive the queue; without a game client this is the host's
    // replay queue, which sends nothing and listens to nothing.
    BoardActionQueue(Board& board, GameClientLink* gameClient, Player* player, ServerBoardHooks* hooks = nullptr);
    ~BoardActionQueue();

    BoardActionQueue(const BoardActionQueue&) = delete;
    BoardActionQueue& operator=(const BoardActionQueue&) = delete;

    void push(std::shared_ptr<BoardAction> action);
    bool isEmpty() const { return m_actions.empty(); }
    std::size_t size() const { return m_actions.size(); }

    // Runs every action that finds the board idle; one that makes it busy (an explosion, a timed
    // fill) leaves the rest for later calls. Called once per tick, right after the board's update.
    void run();

    void onStarRemoved(std::int32_t elementId);
    void onStarRegionCompleted(std::int32_t x, std::int32_t y, std::int32_t packedCell);

private:
    Board& m_board;
    std::deque<std::shared_ptr<BoardAction>> m_actions;
    GameClientLink* m_gameClient;
    Player* m_player;
    ServerBoardHooks* m_hooks;
    std::int32_t m_nextSequenceNumber = 0;
    tamsic::util::ConnectionList m_connections;
};

} // namespace qv
