#pragma once

#include "game/match/GameMode.h"

#include <cstdint>
#include <memory>

namespace tamsic::session {
class SessionPlayer;
}

namespace qv {

class GameServer;
class ServerPlayer;
struct GameSettingsRecord;

// The host's side of a game mode: what the game server asks of it. The lobby, the joins, the bots and
// the round cycle of the concrete modes are built on top of these operations.
class BaseGameModeServer : public GameMode {
public:
    using GameMode::GameMode;

    // Called once by the server that owns the mode, before anything else; the modes add their own
    // handlers after the base's.
    virtual void registerHandlers(GameServer& server);
    // The settings sent to every joining player.
    virtual void getGameSettings(GameSettingsRecord& record) const = 0;
    // A player leaves the match (kicked, or his session player left); he is still in the server's list.
    virtual void removePlayer(ServerPlayer& player) = 0;
    // A session player left or was kicked; reason 0 left on request, 1 connection lost.
    virtual void onPlayerLeft(const std::shared_ptr<tamsic::session::SessionPlayer>& player, std::int32_t reason) = 0;
    // Whether a player may pick this city in the lobby.
    virtual bool isSelectableCity(std::int32_t city) const = 0;

protected:
    // None before registerHandlers.
    GameServer* getServer() const { return m_server; }

private:
    GameServer* m_server = nullptr;
};

} // namespace qv
