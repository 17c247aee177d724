#include "game/client/modes/SpectateDisplay.h"

#include "engine/core/Log.h"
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
        m_movie->setPosition(1.0f - m_movie->getWidth(), 0.917f);
    }
    if (m_quickmenu) {
        m_quickmenu->setScale(0.75f);
        m_quickmenu->setPosition(0.0f, 0.0f);
    }
}

void SpectateDisplay::onStateUpdate(const SpectateStateUpdatePayload& update, const Viewer& viewer)
{
    const std::int32_t type = update.gameModeType;
    const std::int32_t modifiers = update.modifiers;
    const float time = update.time;
    const std::int32_t limit = update.limit;
    // NOLINTNEXTLINE(bugprone-signed-char-misuse): the state is a signed byte on the wire, -1 its "playing"
    std::int32_t code = update.state;
    log(LogLevel::Trace, "BaseGameModeClient::onSpectateStateUpdate() - got modifiers ", modifiers);
    // A single-player game's lobby (which the host reports as full) and its rounds show no spectate line.
    if (code == NO_CODE || viewer.singlePlayerGame) {
        hide(m_movie);
        hide(m_quickmenu);
        m_code = code;
        return;
    }
    if (code == 0 && viewer.host)
        code = 1;
    const bool textOnly = code == 2 || (code >= 9 && code <= 12);
    if (!textOnly && m_quickmenu) {
        m_quickmenu->restart();
        m_quickmenu->show();
        m_quickmenu->invokeMethod("SetSpectateGuiState", "%d, %d, %d, %d", type,
            static_cast<std::int32_t>(std::floor(time)), limit, modifiers);
    }
    if (m_movie) {
        m_movie->restart();
        m_movie->show();
        m_movie->invokeMethod("SetSpectateText", "%d", code);
    }
    m_code = code;
}

void SpectateDisplay::updateQuickmenu(const InGameMenu& pauseMenu, const LobbyScreen& lobby) const
{
    if (!m_quickmenu || !lobby.getMovie())
        return;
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
    if (m_movie)
        m_movie->invokeMethod("SetTimer", "%f", std::ceil(remaining));
}

} // namespace qv
