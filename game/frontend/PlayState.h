#pragma once

#include "game/frontend/GameState.h"

#include <cstdint>

namespace qv {

class GameContext;

// The state the game spends its run in, after the intro: the menus over the world and the games
// themselves. For now it stays until the program ends and only counts the calls that bring up the
// menus.
class PlayState : public GameState {
public:
    explicit PlayState(GameContext& context);

    bool enter() override;
    void exit() override;
    GameState* update(float dt) override;
    void preUpdate() override;
    void render(float elapsed, float alpha) override;

    // Brings up the main menu once the loading sequence is over.
    void showMenu();
    std::int32_t getShowMenuCount() const { return m_showMenuCount; }

protected:
    GameContext& m_context;

private:
    std::int32_t m_showMenuCount = 0;
};

} // namespace qv
