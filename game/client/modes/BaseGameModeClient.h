#pragma once

#include "engine/media/SoundEvent.h"
#include "engine/core/Connection.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"
#include "game/client/modes/ChatPanel.h"
#include "game/client/core/HostPayload.h"
#include "game/client/modes/HudTable.h"
#include "game/client/modes/InGameMenu.h"
#include "game/client/modes/LobbyScreen.h"
#include "game/client/modes/RoundCamera.h"
#include "game/shared/GameMode.h"
#include "game/shared/GameSettingsRecord.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tamsic::gui {
class GUI;
}

namespace tamsic::network {
class NetworkMessage;
}

namespace qv {

class City;
class GameClient;
class GameContext;
class GameSystemClient;
class GameView;
class Globe;
class ModeMovieCommands;
class ModePlayers;
class Player;
class PlayerRecords;
class PlayerProfile;
class ProfileRecorder;
class RoundCountdown;
class SpectateDisplay;
class PuzzleController;
class PuzzleModel;
enum class PlayerDeparture : std::uint8_t;
class PuzzleView;
struct ChatMessagePayload;
struct PostGameStartedPayload;
struct PostGameUpdatePayload;
struct SpectateStateUpdatePayload;

// The client half of a game mode: turns the host's round messages into what the local player sees
// and hears. It owns the lobby screen, the chat panel, the countdown and spectate movies and the
// round camera, drives the in-game menu, keeps the local puzzle model, view and controls in step
// with the round, records the profile's play statistics and runs the match's client game systems.
// Its HUD is one table (HudTable) that each layer binds its pieces into and that draws them all.
// Everything from the host is read with checks: a cut message, a float that is not finite or a code
// outside its range is dropped with one line and moves no movie.
class BaseGameModeClient : public GameMode {
public:
    static constexpr float BOARD_FILL_TIME = 2.5f;
    static constexpr float WIN_LOSE_MUSIC_DELAY = 2.0f;
    static constexpr std::int32_t MUSIC_CUE = 1;
    // Characters a movie would read as markup; stripped from every text the host sends.
    static constexpr const wchar_t* MOVIE_MARKUP_CHARACTERS = L"<>$";

    using Clock = std::function<std::uint32_t()>;
    using MenuFactory =
        std::function<std::shared_ptr<InGameMenu>(GameContext&, InGameMenu::Game game, GameModeType type)>;

    BaseGameModeClient(GameContext& context, GameView& gameView, PuzzleModel& puzzleModel,
        PuzzleController* controller, PuzzleView& puzzleView, const GameSettingsRecord& settings,
        PlayerProfile* profile);
    ~BaseGameModeClient() override;

    // Called by the play state right after construction.
    void onJoined(const GameSettingsRecord& settings);

    // The in-game menu comes from the front end; set before onJoined (none: the game has no menu).
    void setMenuFactory(MenuFactory factory) { m_menuFactory = std::move(factory); }
    // Milliseconds of the clock the play time is measured on; the monotonic clock unless set.
    void setClock(Clock clock);

    // The per-step update; true once the player leaves the game.
    virtual bool updateClient(float dt);
    virtual void preTick();
    virtual void render(float alpha, float elapsed);
    // The whole 2-D layer of the match, from the cities' panels to the pause menu, as the HUD's table
    // orders it.
    void renderHud(float elapsed) const;

    void setPuzzleController(PuzzleController* controller);
    void openPauseMenu();
    // Opens the closed menu; an open one goes back one screen (InGameMenu::back).
    void togglePauseMenu();
    // The game is paused: the menu is open in a single-player game.
    bool isPauseMenuOpen() const;
    // What covers the HUD now: the pause menu (with the options it opens) and the lobby.
    HudTable::Cover getHudCover() const;
    // The lobby or the pause menu is open: the match's HUD (city panels, resource panel, timer,
    // radar) is not drawn under it.
    bool isHudCovered() const;
    void startCameraSuddenDeathSlide();

    // Virtual operations of every client mode.
    virtual void onGameStarted();
    virtual void onGameEnded();
    void onRoundStarted() override;
    void onRoundEnded() override;
    virtual void onRoundCountdownStarted();
    void onRoundCountdownFinished() override;
    virtual void createGameSystems() {}
    virtual void onPauseChanged(bool paused);
    virtual void onGameRestarted();
    virtual void updateRoundCountdown(float dt);
    virtual void onPlayerJoined(Player& player);
    virtual void onPlayerLeft(Player& player, PlayerDeparture departure);
    virtual void onPlayerKilled(Player& player);
    virtual void onSpectateStateUpdate(const SpectateStateUpdatePayload& update);
    virtual void onPlayerChangedCity(Player& player);
    virtual void onPostGameStarted(const PostGameStartedPayload& started);
    virtual void onPostGameUpdate(const PostGameUpdatePayload& update);
    virtual void updateCamera(float dt);
    virtual void startCameraGameRoundOverSlide();
    virtual void startCameraRoundStartSlide();
    virtual void onCameraSlideFinished();
    virtual bool isMenuVisible() const;
    // Sizes and places the HUD movies the mode places itself, for the screen's size: as the mode is
    // made and again whenever the screen's size changes.
    virtual void layoutHud();

    // The text with every movie markup character taken out.
    static std::wstring stripMarkup(const std::wstring& text);

    // For the play state, the subclasses and the tests.
    bool isLeaving() const { return m_leave; }
    std::int32_t getSpectateCode() const;
    bool isAtRoundOverView() const { return m_camera.isAtRoundOverView(); }
    bool isCameraSliding() const { return m_camera.isSliding(); }
    const tamsic::util::Vector3& getCameraEye() const { return m_camera.getEye(); }
    const tamsic::util::Quaternion& getCameraRotation() const { return m_camera.getRotation(); }
    const std::shared_ptr<tamsic::gui::GUI>& getCountdownMovie() const;
    const std::shared_ptr<tamsic::gui::GUI>& getChatMovie() const { return m_chat.getMovie(); }
    const std::shared_ptr<tamsic::gui::GUI>& getLobbyMovie() const { return m_lobby.getMovie(); }
    const std::shared_ptr<tamsic::gui::GUI>& getSpectateMovie() const;
    const std::shared_ptr<tamsic::gui::GUI>& getSpectateQuickmenu() const;
    const std::shared_ptr<InGameMenu>& getPauseMenu() const { return m_pauseMenu; }
    const HudTable& getHud() const { return m_hud; }
    const PlayerRecords& getRecordsBeforeRound() const;
    // The movies of the mode's flow that did not load; a mode with any is not played.
    const std::vector<std::string>& getMissingMovies() const { return m_missingMovies; }

protected:
    GameClient* getClient() const;
    Player* getLocalPlayer() const;
    Globe* getGlobe() const;
    City* getCityOfPlayer(const Player& player) const;
    bool isLocalPlayer(const Player& player) const;
    // The local player exists and carries the state flag.
    bool localPlayerHas(std::int32_t flag) const;
    std::int32_t islandIndexOf(const Player& player) const;
    // The players as the mode sees them, for the parts of a mode that follow them.
    const ModePlayers& modePlayers() const { return *m_players; }
    bool isTutorial() const { return getGameModeType() == GameModeType::Tutorial; }

    // Registers a handler for a host message on the game client; it is dropped with the mode.
    void handleMessage(std::uint32_t id, std::function<void(const tamsic::network::NetworkMessage&)> handler);
    // The same for a host message read as its payload; one that does not read is dropped with one line
    // naming the handler ("Class::method()").
    template <typename Payload>
    void handlePayload(const char* handlerName, std::function<void(const Payload&)> handler)
    {
        handleMessage(Payload::ID,
            [handlerName, handler = std::move(handler)](const tamsic::network::NetworkMessage& message) {
                Payload payload;
                if (readHostPayload(message, payload, handlerName))
                    handler(payload);
            });
    }
    void send(const tamsic::network::NetworkMessage& message) const;
    void addClientSystem(std::shared_ptr<GameSystemClient> system);
    void releaseClientSystems();

    // The HUD's table, for a layer to bind its pieces into as it is made.
    HudTable& hud() { return m_hud; }
    // The movie of a piece the mode's flow needs (a Required row), by its row; one that does not load is
    // noted as missing.
    std::shared_ptr<tamsic::gui::GUI> loadMovie(HudPiece piece);
    void noteMissingMovie(const std::string& path) { m_missingMovies.push_back(path); }
    void connectCommands(const std::shared_ptr<tamsic::gui::GUI>& movie,
        std::function<void(tamsic::gui::GUI*, const std::string&, const std::string&)> handler);
    void playSound(const std::string& path) const;
    void startSound(const std::string& path, tamsic::media::SoundEvent& event) const;
    void promptMusicCue(std::int32_t cue) const;
    void resetMusic() const;
    void setCursorType(std::int32_t type) const;
    // A visible menu needs the pointer; without one the pointer is left to whoever owns the input.
    void tellCursorMenuVisible(bool visible) const;
    // Hooks for the layer that owns the ability system: the controller it drives, its movies frozen.
    virtual void onPuzzleControllerSet(PuzzleController*) {}
    virtual void onFreezeSystems(bool) {}
    void setSfxGeneralVolume(float volume) const;
    void restoreReverb() const;
    void showCityHuds() const;
    void hideCityHuds() const;
    void fillLocalBoard(float fillTime);
    void resetPuzzle();
    void resetController();

    void addStatusMessage(const Player& player, ChatPanel::Status status) const;
    void onLobbyState();
    void updatePlayerReady(Player& player, bool ready);
    // Whether the player still holds his lobby place or has left it open.
    enum class LobbyPlace : std::uint8_t { Open, Held };
    void showLobbyPlayer(const Player& player, LobbyPlace place);
    virtual void onGuiCommand(tamsic::gui::GUI* movie, const std::string& command, const std::string& argument);
    void onChatMessage(const ChatMessagePayload& chat);

    // Slide progress in 0..1 of the running slide.
    float getSlideProgress() const { return m_camera.getSlideProgress(); }
    bool isRoundOverSlide() const { return m_camera.isRoundOverSlide(); }
    bool isRoundStartSlide() const { return m_camera.isRoundStartSlide(); }
    void clearSlideMarks();

    GameContext* m_context;
    GameView* m_gameView;
    PuzzleModel* m_puzzleModel;
    PuzzleController* m_controller;
    PuzzleView* m_puzzleView;
    PlayerProfile* m_profile;
    GameSettingsRecord m_settings;
    std::vector<std::int32_t> m_locations;

    std::shared_ptr<InGameMenu> m_pauseMenu;

    tamsic::media::SoundEvent m_roundSound;
    tamsic::media::SoundEvent m_winLoseMusic;
    tamsic::media::SoundEvent m_menuMusic;
    tamsic::media::SoundEvent m_lobbyMusic;
    std::int32_t m_musicCue = MUSIC_CUE;

    bool m_checkStartButton = false;
    bool m_lastPaused = false;

    bool m_joiningRunningRound = false;
    float m_winLoseMusicTimer = -1.0f;
    bool m_winLoseMusicWanted = false;

    bool m_leave = false;

private:
    void registerHandlers();
    void loadMovies();
    void bindHud();
    void updateAddBotOption();
    void updateSpectateQuickmenu();
    void updatePuzzleController(float dt);
    void updateWinLoseMusic(float dt);
    void onCountdownFillBoard();

    std::vector<std::string> m_missingMovies;
    HudTable m_hud;
    std::vector<std::shared_ptr<GameSystemClient>> m_clientSystems;
    std::unique_ptr<ModePlayers> m_players;
    std::unique_ptr<ProfileRecorder> m_profileRecorder;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    MenuFactory m_menuFactory;

    LobbyScreen m_lobby{nullptr};
    ChatPanel m_chat{nullptr, ChatPanel::Audience::Nobody};
    std::unique_ptr<ModeMovieCommands> m_movieCommands;
    std::unique_ptr<RoundCountdown> m_countdown;
    std::unique_ptr<SpectateDisplay> m_spectate;
    tamsic::util::Connection m_screenConnection;
    RoundCamera m_camera;
    // The slide to the overview that is running ends in the lobby.
    bool m_returnToLobby = false;
};

} // namespace qv
