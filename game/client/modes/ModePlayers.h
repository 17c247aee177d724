#pragma once

#include "engine/core/Connection.h"
#include "game/shared/GameNetBase.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>

namespace qv {

class City;
class GameClient;
class GameContext;
class GameView;
class Globe;
class Player;

// The players of the game as a mode sees them: who is local, where each one's city and island are,
// which players the mode has taken in (with the signals it follows of each), and what each round step
// does to every player's city.
class ModePlayers {
public:
    struct Hooks {
        std::function<void(Player&)> killed;
        std::function<void(Player&, bool)> readyChanged;
        std::function<void(Player&)> cityChanged;
    };

    // Both must outlive the players.
    ModePlayers(GameContext& context, GameView& gameView, Hooks hooks);

    GameClient* getClient() const;
    Player* getLocalPlayer() const;
    Globe* getGlobe() const;
    City* getCityOfPlayer(const Player& player) const;
    bool isLocalPlayer(const Player& player) const;
    // The local player exists and carries the state flag.
    bool localPlayerHas(std::int32_t flag) const;
    std::int32_t islandIndexOf(const Player& player) const;
    // Whether each island's place is closed, by island: every empty place of a game at that player
    // limit, and otherwise every empty one past the places the next players get (the host gives the
    // limit's globe slots in their order). None while the limit is not known.
    std::array<bool, GameNetBase::MAX_PLAYERS> closedPlaces(std::int32_t limit) const;

    // The accept announces every player it listed once more: each is taken in once.
    void markJoined(const Player& player) { m_joined.insert(&player); }
    bool hasJoined(const Player& player) const { return m_joined.count(&player) != 0; }
    // Follows the player's death, ready state and city.
    void follow(Player& player);
    void forget(const Player& player);
    void forgetAll() { m_connections.clear(); }

    void forEachCity(const std::function<void(City&)>& action) const;
    // A round that starts afresh shows every city alive and calm.
    void resetCitiesForRound() const;
    // The dead players' tombstones (and sudden death) for a player who joins a running game.
    void showDeadCities() const;
    // The late marks of the players in the round, or with its record, are gone.
    void clearLateInRound() const;

private:
    std::int32_t islandIndexOfSlot(std::int32_t slot) const;

    GameContext* m_context;
    GameView* m_gameView;
    Hooks m_hooks;
    std::map<const Player*, tamsic::util::ConnectionList> m_connections;
    std::set<const Player*> m_joined;
};

} // namespace qv
