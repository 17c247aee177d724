#pragma once

#include "engine/app/Application.h"
#include "engine/core/Connection.h"
#include "game/context/UserSettings.h"

#include <functional>
#include <memory>
#include <string>

namespace tamsic::util {
class ConfigFile;
}

namespace tamsic::gui {
class GUI;
}

namespace qv {

class GameContext;
class GameState;
class PlayState;

// The game application: it brings the engine systems up in their order with the settings files, the
// fonts, the translation and the sound project, holds the game context, runs the game-state machine
// (the intro hands over to the play state through one loading frame and the loading movie) and saves
// the user settings when it goes.
class QuarvelGame : public tamsic::app::Application {
public:
    // How the two states are made; tests script their own.
    struct StateFactory {
        std::function<std::unique_ptr<PlayState>(GameContext&)> makePlayState;
        std::function<std::unique_ptr<GameState>(GameState& next, GameContext&)> makeIntroState;
    };

    static constexpr const char* LOADING_SCREEN_MOVIE = "data/gui/IntroLoadingScreen.gfx";
    static constexpr const char* FONT_LIBRARY = "data/gui/fonts_en.gfx";
    static constexpr const char* SOUND_PROJECT = "master/QuarvelSoundProject.fev";
    static constexpr const char* SOUND_EVENT_GROUP = "global/sfx";
    static constexpr const char* PARTICLE_MATERIALS = "data/particles/particle_materials.psm";
    static constexpr const char* SHARED_STATE_EFFECT = "dummy_shared_state.fx";
    static constexpr float MIN_MOUSE_FEEL = 0.1f;

    QuarvelGame();
    explicit QuarvelGame(StateFactory factory);
    ~QuarvelGame() override;

    GameContext* getContext() const { return m_context.get(); }
    UserSettings& getUserSettings() { return m_userSettings; }
    tamsic::util::ConfigFile* getGameRules() const { return m_gameRules.get(); }
    tamsic::util::ConfigFile* getUserSettingsFile() const { return m_userSettingsFile.get(); }
    tamsic::gui::GUI* getLoadingScreen() const { return m_loadingScreen.get(); }
    bool isLoadingScreenActive() const { return m_loadingScreenActive; }
    GameState* getCurrentState() const { return m_currentState; }
    GameState* getIntroState() const { return m_introState.get(); }
    PlayState* getPlayState() const { return m_playState.get(); }

    // The loading movie's commands.
    void onLoadingSequenceEvent(tamsic::gui::GUI* gui, const std::string& command, const std::string& argument);

protected:
    bool onInitialize() override;
    void update(float dt) override;
    void preUpdate() override;
    void render(float elapsedSeconds, float interpolationFactor) override;

    void updateState(float dt);
    void updateGui(float dt);
    [[nodiscard]] bool initializeGraphicsSystem();
    void onRenderModeChanged();
    void readSettings();
    // The settings file beside the game, or the defaults when that one does not read either.
    void readFallbackSettingsFile();
    // A new settings file read from the path; false when the file is there but does not run.
    [[nodiscard]] bool readSettingsFile(const std::string& path);

private:
    void setMouseFeel();
    void loadFonts();
    void loadLoadingScreen();
    void createContext();
    [[nodiscard]] bool createStates();
    void drawLoadingFrame();

    std::shared_ptr<GameContext> m_context;
    std::shared_ptr<tamsic::util::ConfigFile> m_gameRules;
    std::shared_ptr<tamsic::util::ConfigFile> m_userSettingsFile;
    std::shared_ptr<tamsic::gui::GUI> m_loadingScreen;
    bool m_loadingScreenActive = false;
    UserSettings m_userSettings;
    GameState* m_currentState = nullptr;
    std::unique_ptr<GameState> m_introState;
    std::unique_ptr<PlayState> m_playState;
    tamsic::util::ConnectionList m_connections;
    StateFactory m_stateFactory;
};

} // namespace qv
