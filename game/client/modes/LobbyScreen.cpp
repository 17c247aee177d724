/*
 * Passes lobby facts to a movie as named calls with formatted arguments, flags going over as 1 or
 * 0. Nearly every method is const because the movie holds what is displayed; the only thing
 * remembered on this side is the last set of closed rows it was told. That memory is dropped
 * whenever the movie is restarted through this class, so a restart made directly on the movie
 * would leave the two out of step.
 */
#include "game/client/modes/LobbyScreen.h"

#include "engine/gui/GUI.h"

namespace qv {

LobbyScreen::LobbyScreen(std::shared_ptr<tamsic::gui::GUI> movie) : m_movie(std::move(movie))
{
    if (!m_movie)
        return;
    m_movie->setSize(1.0f, 1.0f);
    m_movie->restart();
    m_movie->hide(tamsic::gui::HiddenMovie::Stops);
    m_movie->pause();
}

void LobbyScreen::restart()
{
    // Forgetting the rows makes the next showClosedPlaces() send all of them to the restarted
    // movie.
    m_closedShown.reset();
    if (m_movie)
        m_movie->restart();
}

void LobbyScreen::show() const
{
    if (m_movie)
        m_movie->show();
}

void LobbyScreen::hide() const
{
    if (m_movie)
        m_movie->hide(tamsic::gui::HiddenMovie::Stops);
}

bool LobbyScreen::isVisible() const { return m_movie && m_movie->isVisible(); }

void LobbyScreen::addLocation(std::int32_t location) const
{
    if (m_movie)
        m_movie->invokeMethod("AddLocation", "%d", location);
}

void LobbyScreen::setActiveLocation(std::int32_t location) const
{
    if (m_movie)
        m_movie->invokeMethod("SetActiveLocation", "%d", location);
}

void LobbyScreen::showPlayer(std::int32_t island, const std::wstring& name) const
{
    if (m_movie)
        m_movie->invokeMethod("SetLobbyPlayer", "%d, %ls", island, name);
}

void LobbyScreen::setPlayerReady(std::int32_t island, bool ready) const
{
    if (m_movie)
        m_movie->invokeMethod("SetPlayerReady", "%d, %d", island, ready ? 1 : 0);
}

void LobbyScreen::showClosedPlaces(const ClosedPlaces& closed)
{
    if (!m_movie)
        return;
    // With nothing remembered each row is sent, open ones included. After that, if just island 2
    // turns from open to closed, the single call carries 2, 1.
    for (std::size_t island = 0; island < closed.size(); ++island)
        if (!m_closedShown || (*m_closedShown)[island] != closed[island])
            m_movie->invokeMethod("SetPlaceClosed", "%d, %d", static_cast<std::int32_t>(island), closed[island] ? 1 : 0);
    m_closedShown = closed;
}

void LobbyScreen::setHost(bool host) const
{
    if (m_movie)
        m_movie->invokeMethod("IsHost", "%d", host ? 1 : 0);
}

void LobbyScreen::setGameMode(std::int32_t type, bool singlePlayer) const
{
    if (m_movie)
        m_movie->invokeMethod("SetGameMode", "%d, %d", type, singlePlayer ? 1 : 0);
}

void LobbyScreen::activateStartButton(bool active) const
{
    if (m_movie)
        m_movie->invokeMethod("ActivateStartButton", "%d", active ? 1 : 0);
}

} // namespace qv
