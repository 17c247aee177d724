/*
 * Answers questions about the players by looking up the client and the globe afresh on each call,
 * since either may be absent; most lookups then yield null or do nothing. Cities are reached from
 * a player's id through the globe, and islands from his globe slot. The signal connections and the
 * joined marks are two separate stores, both keyed by the player's address, so forget() has to be
 * called when a player goes. Signals of followed players are passed on to the mode's hooks.
 */
#include "game/client/modes/ModePlayers.h"

#include "engine/core/Log.h"
#include "game/client/core/GameClient.h"
#include "game/client/world/City.h"
#include "game/client/world/CityModelAnimationController.h"
#include "game/client/world/GameView.h"
#include "game/client/world/Globe.h"
#include "game/context/GameContext.h"
#include "game/shared/GlobeSlots.h"
#include "game/shared/Player.h"

#include <span>

namespace qv {

using tamsic::util::log;
using tamsic::util::LogLevel;

ModePlayers::ModePlayers(GameContext& context, GameView& gameView, Hooks hooks)
    : m_context(&context), m_gameView(&gameView), m_hooks(std::move(hooks))
{
}

GameClient* ModePlayers::getClient() const { return m_context->m_gameClient.get(); }

Player* ModePlayers::getLocalPlayer() const
{
    GameClient* const client = getClient();
    return client ? client->getLocalPlayer() : nullptr;
}

Globe* ModePlayers::getGlobe() const { return m_gameView->getGlobe().get(); }

City* ModePlayers::getCityOfPlayer(const Player& player) const
{
    Globe* const globe = getGlobe();
    return globe ? globe->getCityOfPlayer(player.getId()) : nullptr;
}

// Compares addresses, so without a local player the answer is false for everyone.
bool ModePlayers::isLocalPlayer(const Player& player) const { return getLocalPlayer() == &player; }

bool ModePlayers::localPlayerHas(std::int32_t flag) const
{
    const Player* const local = getLocalPlayer();
    // For a mask of several bits, one set bit is enough.
    return local && (local->getStateFlags() & flag) != 0;
}

std::int32_t ModePlayers::islandIndexOf(const Player& player) const
{
    return islandIndexOfSlot(player.getGlobeSlot());
}

std::int32_t ModePlayers::islandIndexOfSlot(std::int32_t slot) const
{
    Globe* const globe = getGlobe();
    // Without a globe the slot number itself serves as the island index.
    return globe ? globe->getIslandIndex(slot) : slot;
}

// Works in globe slots first and translates to islands last. Suppose the limit is 3, its slots
// come in the order 2, 0, 1, and one player holds slot 0. Two places remain, so slots 2 and 1 are
// opened; slot 0 is held, and the islands of all other slots are closed.
std::array<bool, GameNetBase::MAX_PLAYERS> ModePlayers::closedPlaces(std::int32_t limit) const
{
    constexpr auto SLOTS = static_cast<std::size_t>(GameNetBase::MAX_PLAYERS);
    std::array<bool, SLOTS> closed{};
    GameClient* const client = getClient();
    const std::span<const std::int32_t> order = globeSlotsFor(limit);
    if (client == nullptr || order.empty())
        return closed;
    std::array<bool, SLOTS> held{};
    for (std::size_t i = 0; i < client->getNumPlayers(); ++i) {
        const std::int32_t slot = client->getPlayerAt(i)->getGlobeSlot();
        // A player whose slot is out of range holds no place here, though he still counts against
        // the limit below.
        if (slot >= 0 && static_cast<std::size_t>(slot) < SLOTS)
            held[static_cast<std::size_t>(slot)] = true;
    }
    std::array<bool, SLOTS> open{};
    // Counts players, not held slots. The signed type lets more players than the limit give a
    // negative number, in which case the loop opens nothing.
    auto places = static_cast<std::int64_t>(limit) - static_cast<std::int64_t>(client->getNumPlayers());
    for (const std::int32_t slot : order) {
        if (places <= 0)
            break;
        // Slots from the order are used as indexes unchecked, so globeSlotsFor() must keep them
        // within MAX_PLAYERS.
        if (!held[static_cast<std::size_t>(slot)]) {
            open[static_cast<std::size_t>(slot)] = true;
            --places;
        }
    }
    for (std::size_t slot = 0; slot < SLOTS; ++slot) {
        const std::int32_t island = islandIndexOfSlot(static_cast<std::int32_t>(slot));
        // A slot without a valid island is skipped; an island that no slot maps to stays false,
        // which reads as not closed.
        if (island >= 0 && static_cast<std::size_t>(island) < SLOTS)
            closed[static_cast<std::size_t>(island)] = !held[slot] && !open[slot];
    }
    return closed;
}

// Does not mark the player as joined, and does not check for an earlier call: a second one would
// add three more connections, and each hook would run twice per signal. Callers should test
// hasJoined() first. The handlers capture this object's address, so it must stay in place while
// they are connected.
void ModePlayers::follow(Player& player)
{
    tamsic::util::ConnectionList& connections = m_connections[&player];
    connections.push_back(player.died.connect([this](Player& p) { m_hooks.killed(p); }));
    connections.push_back(player.readyChanged.connect([this](Player& p, bool ready) { m_hooks.readyChanged(p, ready); }));
    connections.push_back(player.cityChanged.connect([this](Player& p) { m_hooks.cityChanged(p); }));
}

void ModePlayers::forget(const Player& player)
{
    // A joined mark left behind would make a later player created at the same address look already
    // taken in.
    m_connections.erase(&player);
    m_joined.erase(&player);
}

void ModePlayers::forEachCity(const std::function<void(City&)>& action) const
{
    GameClient* const client = getClient();
    if (client == nullptr)
        return;
    // Players without a city are skipped, which without a globe means all of them, so the action
    // can rely on a real city.
    for (std::size_t i = 0; i < client->getNumPlayers(); ++i)
        if (City* const city = getCityOfPlayer(*client->getPlayerAt(i)))
            action(*city);
}

void ModePlayers::resetCitiesForRound() const
{
    forEachCity([](City& city) {
        log(LogLevel::Trace, "BaseGameModeClient::onRoundStarted() - city->resetTombstoneTransform()");
        city.hideSuddenDeath();
        city.hideDPCLoi();
        city.stopGhostTransform();
        city.resetTombstoneTransform();
        city.resetDPCScore();
        // The animation controller is optional, unlike the city itself.
        if (city.getAnimationController())
            city.getAnimationController()->resetState(CityModelAnimationController::Transition::Skip);
    });
}

void ModePlayers::showDeadCities() const
{
    GameClient* const client = getClient();
    if (client == nullptr)
        return;
    for (std::size_t i = 0; i < client->getNumPlayers(); ++i) {
        Player& other = *client->getPlayerAt(i);
        City* const city = getCityOfPlayer(other);
        if (city == nullptr || !other.isDead())
            continue;
        log(LogLevel::Trace, "BaseGameModeClient::onPlayerJoined() - startTombstoneTransform: ", other.getName());
        city->startTombstoneTransform(0.0f);
        // Reached for dead players only; a living one in sudden death was skipped above.
        if (other.isInSuddenDeath())
            city->showSuddenDeath();
    }
}

void ModePlayers::clearLateInRound() const
{
    GameClient* const client = getClient();
    if (client == nullptr)
        return;
    for (std::size_t i = 0; i < client->getNumPlayers(); ++i) {
        const Player& player = *client->getPlayerAt(i);
        // Either flag is enough. A player with neither keeps his late mark.
        if ((player.getStateFlags() & (PLAYER_STATE_IN_ROUND | PLAYER_STATE_ROUND_RECORD)) != 0)
            if (City* const city = getCityOfPlayer(player))
                city->clearLatePlayer();
    }
}

} // namespace qv
