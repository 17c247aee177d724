#include "game/frontend/IntroState.h"

namespace qv {

IntroState::IntroState(GameState& nextState, GameContext& context) : m_nextState(nextState), m_context(context) {}

bool IntroState::enter() { return true; }

void IntroState::exit() {}

GameState* IntroState::update(float dt)
{
    (void)dt;
    return &m_nextState;
}

void IntroState::preUpdate() {}

void IntroState::render(float elapsed, float alpha)
{
    (void)elapsed;
    (void)alpha;
}

} // namespace qv
