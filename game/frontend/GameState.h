#pragma once

namespace qv {

// One state of the game's state machine (the intro, the play state). The game object enters a state
// before it becomes current, steps and draws the current one, and exits it before the next.
class GameState {
public:
    virtual ~GameState() = default;

    // True when the state is ready to become current.
    virtual bool enter() = 0;
    virtual void exit() = 0;
    // This state to stay, another to switch to, null to end the program.
    virtual GameState* update(float dt) = 0;
    virtual void preUpdate() = 0;
    virtual void render(float elapsed, float alpha) = 0;
};

} // namespace qv
