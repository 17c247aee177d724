#pragma once

#include "game/host/match/PlayerTimers.h"
#include "game/host/match/PostGameClock.h"

#include <functional>

namespace qv {

class GameServer;
class ServerPlayer;

// What follows a round on the host: each player of the round is sent his round's records and reads
// them for a while; the first whose wait ends opens the post game, and each is told it has started,
// with the time left, as his own wait ends. In a game of several players the post game then runs on a
// clock the clients are told in whole seconds; at its end the mode plays on or ends the game.
class PostRound {
public:
    struct Hooks {
        // The first wait ended: the match is in its post game.
        std::function<void()> opened;
        // The post game's clock ran out.
        std::function<void()> ended;
    };
    // Seconds of each wait.
    struct Waits {
        float roundRecord = 5.0f;
        float postGame = 10.0f;
    };

    // A single-player game's post game waits for the player, on no clock.
    PostRound(bool singlePlayerGame, Hooks hooks);

    void setWaits(const Waits& waits) { m_waits = waits; }
    // The player's records of the round, and his wait on them.
    void beginRecord(GameServer& server, const ServerPlayer& player);
    // The post game's clock, then the waits that ended.
    void update(GameServer& server, float dt);
    // A new round or the lobby: no wait runs and the post game is to be opened again.
    void reset();

private:
    void tellStarted(GameServer& server, const ServerPlayer& player);

    bool m_singlePlayerGame;
    Hooks m_hooks;
    Waits m_waits;
    PlayerTimers m_recordWaits;
    PostGameClock m_clock;
    bool m_opened = false;
};

} // namespace qv
