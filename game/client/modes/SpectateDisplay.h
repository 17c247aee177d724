#pragma once

#include "game/shared/SpectateStateUpdatePayload.h"

#include <cstdint>
#include <memory>

namespace tamsic::gui {
class GUI;
}

namespace qv {

class InGameMenu;
class LobbyScreen;

// The spectate line a player sees while he waits or watches (the code the host sends names its text)
// and the spectate quick menu beside the in-game menu with the round's type, time, limit and modifiers.
class SpectateDisplay {
public:
    static constexpr std::int32_t NO_CODE = SpectateStateUpdatePayload::PLAYING;

    // Who watches: a single-player game has nobody to wait for and nothing to watch, and the host
    // waits for nobody to start.
    struct Viewer {
        bool singlePlayerGame = false;
        bool host = false;
    };

    // Either movie may be empty; both start hidden.
    SpectateDisplay(std::shared_ptr<tamsic::gui::GUI> movie, std::shared_ptr<tamsic::gui::GUI> quickmenu);

    void layout() const;
    void onStateUpdate(const SpectateStateUpdatePayload& update, const Viewer& viewer);
    // The quick menu follows the in-game menu while nothing is to be watched; in a single-player game
    // it shows only with the in-game menu, and only once it has a round's length to give.
    void updateQuickmenu(const InGameMenu& pauseMenu, const LobbyScreen& lobby, const Viewer& viewer) const;
    void setTimer(float remaining) const;

    std::int32_t getCode() const { return m_code; }
    const std::shared_ptr<tamsic::gui::GUI>& getMovie() const { return m_movie; }
    const std::shared_ptr<tamsic::gui::GUI>& getQuickmenu() const { return m_quickmenu; }

private:
    // The mode, the round's length and the player limit the update carries, into the quick menu; a
    // single-player game's mode is named as the single-player screen named it.
    void setQuickmenuState(const SpectateStateUpdatePayload& update, const Viewer& viewer);

    std::shared_ptr<tamsic::gui::GUI> m_movie;
    std::shared_ptr<tamsic::gui::GUI> m_quickmenu;
    std::int32_t m_code = NO_CODE;
    bool m_quickmenuFilled = false;
};

} // namespace qv
