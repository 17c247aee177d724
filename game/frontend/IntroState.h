#pragma once

#include "game/frontend/GameState.h"

namespace qv {

class GameContext;

// The state the game starts in. It hands over to its next state at its first update.
class IntroState : public GameState {
public:
    IntroState(GameState& nextState, GameContext& context);

    bool enter() override;
    void exit() override;
    GameState* update(float dt) override;
    void preUpdate() override;
    void render(float elapsed, float alpha) override;

private:
    GameState& m_nextState;
    GameContext& m_context;
};

} // namespace qv
