/*
 * Turns the host's state updates into a line of spectate text and a filled quick menu.
 * onStateUpdate keeps the last code, and updateQuickmenu reads it later to decide whether the
 * quick menu may stay up once the pause menu has closed. The code is kept even when a movie is
 * empty, so getCode does not depend on what was loaded.
 */
#include "game/client/modes/SpectateDisplay.h"

#include "engine/core/Log.h"
#include "engine/core/MathUtil.h"
#include "engine/gui/GUI.h"
#include "game/client/modes/InGameMenu.h"
#include "game/client/modes/LobbyScreen.h"
#include "game/client/modes/OptionalMovie.h"
#include "game/shared/SpectateStateUpdatePayload.h"

#include <cmath>

namespace qv {

using tamsic::util::log;
using tamsic::util::LogLevel;

SpectateDisplay::SpectateDisplay(std::shared_ptr<tamsic::gui::GUI> movie, std::shared_ptr<tamsic::gui::GUI> quickmenu)
    : m_movie(std::move(movie)), m_quickmenu(std::move(quickmenu))
{
    hide(m_movie);
    hide(m_quickmenu);
}

void SpectateDisplay::layout() const
{
    if (m_movie) {
        m_movie->setScale(1.0f);
        // Subtracting the width puts the line's right edge at 1.0.
        m_movie->setPosition(1.0f - m_movie->getWidth(), 0.917f);
    }
    if (m_quickmenu) {
        m_quickmenu->setScale(0.75f);
        m_quickmenu->setPosition(0.0f, 0.0f);
    }
}

void SpectateDisplay::onStateUpdate(const SpectateStateUpdatePayload& update, const Viewer& viewer)
{
    const std::int32_t modifiers = update.modifiers;
    const float time = update.time;
    // NOLINTNEXTLINE(bugprone-signed-char-misuse): the state is a signed byte on the wire, -1 its "playing"
    std::int32_t code = update.state;
    log(LogLevel::Trace, "BaseGameModeClient::onSpectateStateUpdate() - got modifiers ", modifiers);
    // A single-player game's lobby (which the host reports as full) and its rounds show no spectate
    // line: nobody is waited for or watched. Its pause menu still names the round's length, when the
    // mode has one.
    if (code == NO_CODE || viewer.singlePlayerGame) {
        hide(m_movie);
        hide(m_quickmenu);
        // Fills the quick menu while it stays hidden; updateQuickmenu shows it once the pause menu
        // opens.
        if (viewer.singlePlayerGame && code != NO_CODE && time > 0.0f)
            setQuickmenuState(update);
        m_code = code;
        return;
    }
    // The host's own code 0 becomes 1 before anything is shown, and 1 is also what m_code keeps.
    if (code == 0 && viewer.host)
        code = 1;
    // Codes 2 and 9 to 12 change the text line alone: the quick menu is neither refilled nor
    // hidden for them.
    const bool textOnly = code == 2 || (code >= 9 && code <= 12);
    if (!textOnly && m_quickmenu) {
        setQuickmenuState(update);
        m_quickmenu->show();
    }
    if (m_movie) {
        m_movie->restart();
        m_movie->show();
        m_movie->invokeMethod("SetSpectateText", "%d", code);
    }
    m_code = code;
}

void SpectateDisplay::setQuickmenuState(const SpectateStateUpdatePayload& update)
{
    if (!m_quickmenu)
        return;
    m_quickmenu->restart();
    // The time goes out in whole units, rounded down: 89.7 is sent as 89.
    m_quickmenu->invokeMethod("SetSpectateGuiState", "%d, %d, %d, %d", std::int32_t{update.gameModeType},
        tamsic::util::truncateToInt32(std::floor(update.time)), std::int32_t{update.limit}, update.modifiers);
    m_quickmenuFilled = true;
}

void SpectateDisplay::updateQuickmenu(const InGameMenu& pauseMenu, const LobbyScreen& lobby, const Viewer& viewer) const
{
    if (!m_quickmenu || !lobby.getMovie())
        return;
    if (viewer.singlePlayerGame) {
        // Alone, it comes and goes with the pause menu, and only with a round's length to give.
        const bool wanted = m_quickmenuFilled && pauseMenu.isMenuVisible() && !pauseMenu.isOptionsVisible();
        if (wanted && !m_quickmenu->isVisible())
            m_quickmenu->show();
        else if (!wanted && m_quickmenu->isVisible())
            m_quickmenu->hide(tamsic::gui::HiddenMovie::Stops);
        return;
    }
    // Codes 11 and 12 count as idle just like NO_CODE, provided the lobby is hidden. When idle,
    // the quick menu goes away with the pause menu; under other codes it stays up. The options
    // page hides it in either case.
    const bool idle = (m_code == NO_CODE || m_code == 11 || m_code == 12) && !lobby.isVisible();
    const bool menuVisible = pauseMenu.isMenuVisible();
    const bool optionsVisible = pauseMenu.isOptionsVisible();
    if (m_quickmenu->isVisible() && ((!menuVisible && idle) || optionsVisible))
        m_quickmenu->hide(tamsic::gui::HiddenMovie::Stops);
    else if (menuVisible && !optionsVisible && !m_quickmenu->isVisible())
        m_quickmenu->show();
}

void SpectateDisplay::setTimer(float remaining) const
{
    // Rounding up shows 3 for 2.3 remaining, so 0 does not appear while time is left.
    if (m_movie)
        m_movie->invokeMethod("SetTimer", "%f", std::ceil(remaining));
}

} // namespace qv
