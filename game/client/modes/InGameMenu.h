#pragma once

#include "engine/core/Signal.h"

#include <cstdint>

namespace qv {

// The in-game menu as a client game mode drives it: opened and closed by the play state through the
// mode, updated and drawn by the mode, and its quit leaves the game. The front end's pause menu
// implements it; the mode sits below the front end and knows only this.
class InGameMenu {
public:
    // The game the menu serves: a single-player game stops while its menu is open.
    enum class Game : std::uint8_t { Multiplayer, SinglePlayer };

    virtual ~InGameMenu() = default;

    virtual void show() = 0;
    virtual void hide() = 0;
    // One screen back: from the options screen to the menu, from the menu to the game.
    virtual void back() = 0;
    // The menu or its options screen is visible.
    virtual bool isOpen() const = 0;
    // The menu's own movie is visible.
    virtual bool isMenuVisible() const = 0;
    virtual bool isOptionsVisible() const = 0;
    virtual void update(float dt) = 0;
    virtual void render(float elapsed) = 0;
    virtual void setAddAIEnabled(bool enabled) = 0;

    // Raised when the player quits the game from the menu.
    tamsic::util::Signal<> quitGame;

protected:
    InGameMenu() = default;
};

} // namespace qv
