#include "game/frontend/PlayState.h"

#include "engine/core/Log.h"

namespace qv {

PlayState::PlayState(GameContext& context) : m_context(context) {}

bool PlayState::enter() { return true; }

void PlayState::exit() {}

GameState* PlayState::update(float dt)
{
    (void)dt;
    return this;
}

void PlayState::preUpdate() {}

void PlayState::render(float elapsed, float alpha)
{
    (void)elapsed;
    (void)alpha;
}

void PlayState::showMenu()
{
    tamsic::util::log(tamsic::util::LOG_TRACE, "PlayState::showMenu()");
    ++m_showMenuCount;
}

} // namespace qv
