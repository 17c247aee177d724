#pragma once

#include "engine/core/Connection.h"
#include "game/client/modes/InGameMenu.h"
#include "game/shared/GameModeType.h"
#include "game/ui/ScreenCommands.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tamsic::gui {
class GUI;
}

namespace qv {

class GameContext;
class OptionsView;

// The in-game menu: resume, quit, the options screen and, for the host, kicking a player or adding a
// bot. While it is open the in-game effects and the music play at a quarter, the game's own input
// and every other movie's input are off, and a single-player game this program hosts is paused;
// closing gives each back once. Its quit signal is raised by the movie's "QuitGame" while the menu is
// still open.
class PauseMenu final : public InGameMenu {
public:
    static constexpr const char* MOVIE_PATH = "data/gui/PauseMenu.gfx";
    static constexpr std::size_t NAME_SLOTS = 5;
    static constexpr float DUCK_FACTOR = 0.25f;
    static constexpr float FADE_SECONDS = 1.0f;

    // Needs the context's game client. Throws tamsic::util::Exception without it or when a movie does
    // not load.
    PauseMenu(GameContext& context, Game game, GameModeType gameModeType);
    // Closes the menu first, so nothing it took stays taken.
    ~PauseMenu() override;
    PauseMenu(const PauseMenu&) = delete;
    PauseMenu& operator=(const PauseMenu&) = delete;

    void show() override;
    void hide() override;
    void back() override;
    bool isOpen() const override;
    bool isMenuVisible() const override;
    bool isOptionsVisible() const override;
    void render(float elapsed) override;
    void update(float dt) override;
    void setAddAIEnabled(bool enabled) override;

    // The commands that read an argument: "AddAI" reads the kind of bot to add, 0 easy, 1 medium,
    // 2 hard.
    static const ScreenCommands<PauseMenu>& commands();

private:
    void onCommand(tamsic::gui::GUI* gui, const std::string& command, const std::string& argument);
    void onOptionsClosed();
    // Whether the movie starts over before the opponents are written into it.
    enum class Movie : std::uint8_t { AsItIs, Restarted };
    void updateOpponents(Movie movie);
    std::int32_t getPlayerRank() const;
    bool isLocalHost() const;
    void kickPlayer();
    void addBot(std::int32_t difficulty);
    void duckSound();
    void restoreSound();
    void setServerPaused(bool paused);

    GameContext* m_context;
    tamsic::util::ConnectionList m_clientConnections;
    tamsic::util::ConnectionList m_connections;
    std::shared_ptr<tamsic::gui::GUI> m_movie;
    std::shared_ptr<OptionsView> m_options;
    GameModeType m_gameModeType;
    bool m_singlePlayer;
    bool m_opponentsChanged = false;
    bool m_addAIEnabled = false;
};

} // namespace qv
