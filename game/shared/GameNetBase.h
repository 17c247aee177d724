#pragma once

#include "engine/core/Connection.h"

#include <cassert>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tamsic::session {
class Session;
}

namespace qv {

class Player;

// What the host's game server and a client's game client share: the engine session, the match's
// players, the connections made to their signals, and lookups by id, globe slot and name. The player
// record that travels in the join messages is PlayerFields.
class GameNetBase {
public:
    // Both sides present this version in the join handshake.
    static constexpr std::uint32_t SESSION_VERSION = 0x01000001;
    // The most players a match takes, bots included: one to each of the globe's six slots.
    static constexpr std::int32_t MAX_PLAYERS = 6;

    explicit GameNetBase(std::uint32_t sessionVersion = SESSION_VERSION);
    virtual ~GameNetBase();

    GameNetBase(const GameNetBase&) = delete;
    GameNetBase& operator=(const GameNetBase&) = delete;

    // Runs the session; the server and the client run theirs themselves in their own update.
    virtual void update(float dt);

    const std::shared_ptr<tamsic::session::Session>& getSession() const { return m_session; }

    std::size_t getNumPlayers() const { return m_players.size(); }
    // The index must be below getNumPlayers().
    Player* getPlayerAt(std::size_t index) const
    {
        assert(index < m_players.size());
        return m_players[index].get();
    }
    // The first player in list order with that value, or none; the list keeps ownership.
    Player* getPlayerById(std::uint8_t id) const;
    Player* getPlayerByGlobeSlot(std::int32_t globeSlot) const;
    Player* getPlayerByName(const std::wstring& name) const;

protected:
    std::shared_ptr<tamsic::session::Session> m_session;
    std::vector<std::shared_ptr<Player>> m_players;
    tamsic::util::ConnectionList m_connections;
    // The connections made to each player's signals; erasing an entry releases them.
    std::map<const Player*, tamsic::util::ConnectionList> m_playerConnections;
};

} // namespace qv
