#pragma once

#include "game/shared/GameSystem.h"

namespace qv {

class GameClient;

// A game system of a client's game mode. Besides the round cycle it gets the client's pre-tick and
// the 3-D drawing pass of each frame; both do nothing here. What a system shows on the HUD is a piece
// of its mode's HUD table.
class GameSystemClient : public GameSystem {
public:
    // The client owns the game mode that owns this system, so it outlives it.
    explicit GameSystemClient(GameClient& client) : m_client(&client) {}

    // Once per fixed step before the client's update, for systems that keep the previous state to
    // interpolate between steps.
    virtual void preTick() {}
    // The 3-D pass: alpha is the interpolation factor between steps, elapsed the real frame time.
    virtual void render(float alpha, float elapsed);

protected:
    GameClient& getClient() const { return *m_client; }

private:
    GameClient* m_client;
};

} // namespace qv
