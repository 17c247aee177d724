#pragma once

#include "game/shared/GameSystem.h"

namespace qv {

class GameServer;

// A game system of the host's game mode; it reaches the players and the clients through the server.
class GameSystemServer : public GameSystem {
public:
    // The server owns the game mode that owns this system, so it outlives it.
    explicit GameSystemServer(GameServer& server) : m_server(&server) {}

protected:
    GameServer& getServer() const { return *m_server; }

private:
    GameServer* m_server;
};

} // namespace qv
