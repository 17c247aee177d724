#pragma once

#include "engine/core/Connection.h"

#include <cassert>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tamsic::network {
class NetworkMessage;
}

namespace tamsic::session {
class PayloadReader;
class Session;
}

namespace qv {

class Player;

// What the host's game server and a client's game client share: the engine session, the match's
// players, the connections made to their signals, lookups by id, globe slot and name, and the player record that
// travels in the join messages.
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

    // Appends the player record: name, id, globe slot, city, ready, health, shield, the amounts of
    // attack, boost, defense and disrupt, host, bot and state flags.
    static void writePlayer(const Player& player, tamsic::network::NetworkMessage& message);
    // A new player from a record; the setters clamp what the record holds. Max shield, the immortal
    // word and the board lock are not carried and keep their initial values.
    static std::unique_ptr<Player> readPlayer(const tamsic::network::NetworkMessage& message);
    // The same record from a peer's payload: none when it is cut short or its name is longer than
    // MAX_RECORD_NAME_UNITS.
    static std::unique_ptr<Player> readPlayer(tamsic::session::PayloadReader& reader);
    static constexpr std::int32_t MAX_RECORD_NAME_UNITS = 64;

protected:
    std::shared_ptr<tamsic::session::Session> m_session;
    std::vector<std::shared_ptr<Player>> m_players;
    tamsic::util::ConnectionList m_connections;
    // The connections made to each player's signals; erasing an entry releases them.
    std::map<const Player*, tamsic::util::ConnectionList> m_playerConnections;
};

} // namespace qv
