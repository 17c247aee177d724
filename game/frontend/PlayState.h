#pragma once

#include "engine/core/Connection.h"
#include "engine/graphics/DepthSurface.h"
#include "engine/network/NetworkAddress.h"
#include "game/client/modes/InGameMenu.h"
#include "game/frontend/GameState.h"
#include "game/match/GameServer.h"
#include "game/frontend/MultiplayerGameSetup.h"
#include "game/frontend/SinglePlayerGameSetup.h"
#include "game/shared/GameModeType.h"
#include "game/shared/GameSettingsRecord.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tamsic::graphics {
struct RenderMode;
class Shader;
class Texture2D;
class VertexBuffer;
class VertexDeclaration;
} // namespace tamsic::graphics

namespace qv {

class BaseGameModeClient;
class BaseGameModeServer;
class ClientModeResources;
class GameContext;
class GameView;
class MenuView;
class Player;
class PlayerProfile;
class PuzzleController;
class PuzzleModel;
enum class PlayerDeparture : std::uint8_t;
enum class QuitTiming : std::uint8_t;
class PuzzleView;
class GameContextControls;

// The state the game spends its run in, after the intro: the menus over the animated backdrop, and
// every game, hosted or joined, over the globe. It builds what menus and games share on its first
// enter, hosts and joins games for the menus, ends a game on request, on a failed join, a lost
// connection or a kick, and ends the program after a quit request. It draws the world, then the 2-D
// layer through an off-screen texture and a full-screen quad.
class PlayState : public GameState {
public:
    static constexpr float QUIT_DELAY = 2.5f;
    static constexpr std::int32_t ESCAPE_KEY = 27;
    static constexpr std::int32_t PAD_BUTTON_PAUSE = 4;
    static constexpr std::int32_t PAD_BUTTON_LEAVE = 5;
    static constexpr const char* MENU_SPACE = "data/spaces/spaceDef_menu.spa";
    static constexpr const char* GAME_SPACE = "data/spaces/spaceDef_2.spa";
    static constexpr const char* LOW_SPACE = "data/spaces/spaceDef_low.spa";
    static constexpr const char* QUAD_EFFECT = "fullscreen_quad.fx";
    static constexpr const char* TRANSITION_EFFECT = "world_transition.fx";

    explicit PlayState(GameContext& context);
    ~PlayState() override;
    PlayState(const PlayState&) = delete;
    PlayState& operator=(const PlayState&) = delete;

    bool enter() override;
    void exit() override;
    GameState* update(float dt) override;
    void preUpdate() override;
    void render(float elapsed, float alpha) override;

    // Brings up the menus once the loading sequence is over.
    void showMenu();
    std::int32_t getShowMenuCount() const { return m_showMenuCount; }

    // The menus' requests.
    void onStartSingleplayerGame(const SinglePlayerGameSetup& setup);
    void onStartMultiplayerGame(const MultiplayerGameSetup& setup);
    void joinGame(const tamsic::network::NetworkAddress& host, const tamsic::network::NetworkAddress& facilitator);
    void requestMenu() { m_menuRequested = true; }
    void setReturnToMenu(bool returnToMenu) { m_returnToMenu = returnToMenu; }
    void quit(QuitTiming timing);

    MenuView* getMenuView() const { return m_menuView.get(); }
    GameView* getGameView() const { return m_gameView.get(); }
    bool isInGame() const { return m_inGame != 0; }
    bool isMenuRequested() const { return m_menuRequested; }
    bool isQuitting() const { return m_quitting; }
    std::int32_t getPadPopup() const { return m_padPopup; }
    PuzzleController* getPuzzleController() const { return m_puzzleController.get(); }
    PuzzleModel* getPuzzleModel() const { return m_puzzleModel.get(); }
    BaseGameModeClient* getGameMode() const { return m_gameMode.get(); }

    // The drawing side.
    void resetCamera();
    void onRenderModeChanged(const tamsic::graphics::RenderMode& mode);
    void createFullscreenQuad();
    void setupWorldTransition();
    void shutdownWorldTransition();
    bool isWorldTransitionActive() const { return m_worldTransitionActive; }
    const std::shared_ptr<tamsic::graphics::Texture2D>& getLayerTexture() const { return m_layerTexture; }
    const tamsic::graphics::DepthSurface& getDepthSurface() const { return m_depthSurface; }

protected:
    GameContext& m_context;

private:
    void connectSystems();
    void connectMenu();
    void endGame();
    void hostGame(const tamsic::util::ConfigFile& rules, const GameServer::Settings& settings,
                  const std::shared_ptr<BaseGameModeServer>& mode);
    void createGameClient(const std::string& host, std::int32_t port,
                          const tamsic::network::NetworkAddress& facilitator);
    void onClientJoinAccepted(const GameSettingsRecord& settings);
    void onJoinAccepted();
    std::shared_ptr<BaseGameModeClient> createGameMode(PlayerProfile* profile);
    static std::shared_ptr<InGameMenu> createPauseMenu(GameContext& context, InGameMenu::Game game, GameModeType type);
    bool isTutorialPaused() const;
    // A popup waits for its answer: the pause menu must not take the input it holds.
    bool isPopupShowing() const;
    void togglePauseMenu();
    void onJoinFailed(std::int32_t reason);
    void onServerDisconnected(std::int32_t reason);
    void onGameStarted();
    void onPlayerRemoved(Player& player, PlayerDeparture departure);
    void showPopup(int popup);

    bool usePadControl() const;
    void setPuzzleController(bool usePad);
    void onKeyUp(std::uint32_t key);
    void onPadButtonUp(int pad, int button);
    void onPadConnected(int pad);
    void onPadDisconnected(int pad);
    void onPadPopupClosed(std::int32_t answer);
    void onInputSettingsChanged();
    void onGraphicsSettingsChanged();

    void renderScene(float elapsed, float alpha, tamsic::graphics::Texture2D* target);
    void setCompositeParameters(float alpha);
    void drawFullscreenQuad(tamsic::graphics::Shader& effect);
    void onDeviceCreated();
    void onDeviceDestroyed();
    void onDeviceReset();
    void onDeviceLost();
    void releaseScreenTargets();

    bool m_quitting = false;
    bool m_menuRequested = false;
    // The connection to the host is gone and its notice is up over the match: the answer leaves it.
    bool m_leavingOnAnswer = false;
    float m_quitTimer = 0.0f;
    std::int32_t m_inGame = 0;
    bool m_worldTransitionPending = false;
    bool m_worldTransitionActive = false;
    float m_applicationTime = 0.0f;
    float m_previousApplicationTime = 0.0f;
    bool m_gammaCorrect = true;
    std::int32_t m_gameModeType = 0;
    bool m_debugAbilitiesEnabled = false;
    GameSettingsRecord m_gameSettings;
    bool m_joinAccepted = false;
    bool m_returnToMenu = true;
    std::int32_t m_padPopup = -1;
    bool m_tutorialFlag = false;
    std::int32_t m_showMenuCount = 0;

    // What the state owns. Members go in reverse order of declaration, so each is declared after
    // everything it uses. The game mode draws on the views, the puzzle and the
    // pools, and goes first; the pools go before the engine systems they were built on, which outlive
    // the state; the connections are cut before anything else goes.
    std::shared_ptr<GameView> m_gameView;
    std::shared_ptr<GameContextControls> m_controls;
    std::shared_ptr<PuzzleModel> m_puzzleModel;
    std::shared_ptr<PuzzleController> m_puzzleController;
    std::shared_ptr<PuzzleView> m_puzzleView;
    std::shared_ptr<MenuView> m_menuView;
    std::shared_ptr<tamsic::graphics::Shader> m_quadEffect;
    std::shared_ptr<tamsic::graphics::VertexBuffer> m_quadVertexBuffer;
    std::shared_ptr<tamsic::graphics::VertexDeclaration> m_quadVertexDeclaration;
    std::shared_ptr<tamsic::graphics::Shader> m_worldTransitionEffect;
    std::shared_ptr<tamsic::graphics::Texture2D> m_worldTransitionTarget;
    tamsic::graphics::DepthSurface m_depthSurface;
    std::shared_ptr<tamsic::graphics::Texture2D> m_layerTexture;
    std::unique_ptr<ClientModeResources> m_resources;
    // The profile the current game records its play into; kept for as long as the mode lives.
    std::shared_ptr<PlayerProfile> m_gameProfile;
    std::shared_ptr<BaseGameModeClient> m_gameMode;
    tamsic::util::ConnectionList m_clientConnections;
    tamsic::util::ConnectionList m_menuConnections;
    tamsic::util::ConnectionList m_connections;
};

} // namespace qv
