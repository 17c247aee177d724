#pragma once

#include "game/shared/GameNetBase.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tamsic::gui {
class GUI;
}

namespace qv {

// The game lobby over the globe: each island's player and whether he is ready, the locations to
// choose from, the active one, and the host's start button. It waits hidden until the local player
// joins or a round is over. Without its movie every call does nothing.
class LobbyScreen {
public:
    // The movie may be null.
    explicit LobbyScreen(std::shared_ptr<tamsic::gui::GUI> movie);

    // Whether each island's row is closed: a place no player can take.
    using ClosedPlaces = std::array<bool, GameNetBase::MAX_PLAYERS>;

    // Starts the movie over empty, to be filled.
    void restart();
    void show() const;
    void hide() const;
    bool isVisible() const;

    void addLocation(std::int32_t location) const;
    void setActiveLocation(std::int32_t location) const;
    // The island's row shows the name; an empty name shows the place open. The name comes without markup.
    void showPlayer(std::int32_t island, const std::wstring& name) const;
    void setPlayerReady(std::int32_t island, bool ready) const;
    // An empty row reads as closed, or as open; the movie hears only of the rows that changed.
    void showClosedPlaces(const ClosedPlaces& closed);
    void setHost(bool host) const;
    void setGameMode(std::int32_t type, bool singlePlayer) const;
    void activateStartButton(bool active) const;

    const std::shared_ptr<tamsic::gui::GUI>& getMovie() const { return m_movie; }

private:
    std::shared_ptr<tamsic::gui::GUI> m_movie;
    // What the movie was last told since it started over.
    std::optional<ClosedPlaces> m_closedShown;
};

} // namespace qv
