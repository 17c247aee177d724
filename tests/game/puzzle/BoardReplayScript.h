#pragma once

#include "game/puzzle/GameClientLink.h"
#include "game/shared/Player.h"
#include "game/board/Board.h"
#include "game/puzzle/BoardActionQueue.h"
#include "game/puzzle/PuzzleModel.h"

#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace qv {

// A client puzzle model played by a long random script, and the host's copy of its board, which
// sees only the board actions the client sends. The way the actions travel is the test's choice.
class BoardReplayScript {
public:
    // Carries one sent action towards the host; the test hands it back through receive().
    using Transport = std::function<void(const tamsic::network::NetworkMessage&)>;

    BoardReplayScript(std::uint32_t scriptSeed, Transport transport);
    ~BoardReplayScript();

    // One scripted tick on the client: maybe a gesture or a host message, then the model's update.
    void clientTick();
    // The host rebuilds the action from what arrived and queues it for its copy of the board.
    void receive(const tamsic::network::NetworkMessage& message);
    // One tick of the host's copy: its board, then its queue.
    void serverTick();

    BoardChecksum clientChecksum() const;
    BoardChecksum serverChecksum() const;
    std::size_t sentCount() const { return m_sent; }
    std::size_t receivedCount() const { return m_received; }
    std::size_t refusedCount() const { return m_refused; }

    static constexpr float STEP = 0.016f;

private:
    class Link;

    void scriptStep();
    void deliverToClient(const tamsic::network::NetworkMessage& message);

    std::mt19937 m_script;
    Transport m_transport;
    std::unique_ptr<Link> m_link;
    Player m_clientPlayer;
    Player m_serverPlayer;
    PuzzleModel m_model;
    std::unique_ptr<Board> m_serverBoard;
    std::unique_ptr<BoardActionQueue> m_serverQueue;
    // Seeds announced for fills this copy has not seen yet.
    std::deque<std::uint32_t> m_announcedSeeds;
    std::size_t m_sent = 0;
    std::size_t m_received = 0;
    std::size_t m_refused = 0;
};

} // namespace qv
