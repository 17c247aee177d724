/*
 * Ties the menu, the hosted server, the game client and the running game mode together as one game
 * state. A start request builds a server and then a client for it, while a join request builds the
 * client alone. The client's signals mostly leave flags behind, and update acts on them: an
 * accepted join becomes a game mode, and a requested menu becomes endGame, so the client and the
 * mode are not destroyed from inside their own calls. Changes of pad, input and graphics settings
 * arrive by signal too and replace the puzzle controller or adjust particles and space in the
 * middle of a game.
 */
#include "game/frontend/PlayState.h"

#include "engine/media/InputSystem.h"
#include "engine/app/MessageBox.h"
#include "engine/core/ConfigFile.h"
#include "engine/core/Exception.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/graphics/RenderSystem.h"
#include "engine/particles/ParticleSystemEngine.h"
#include "engine/session/Session.h"
#include "game/host/ai/AIStateFactory.h"
#include "game/host/ai/AIBotControllerFactory.h"
#include "game/client/core/GameClient.h"
#include "game/client/modes/ClientModeResources.h"
#include "game/client/modes/DeathmatchGameModeClient.h"
#include "game/client/modes/TutorialGameModeClient.h"
#include "game/context/ApplySettings.h"
#include "game/context/GameContext.h"
#include "game/context/UserSettings.h"
#include "game/frontend/GameContextControls.h"
#include "game/frontend/HostedGameName.h"
#include "game/frontend/MenuView.h"
#include "game/frontend/PauseMenu.h"
#include "game/frontend/PopupNumber.h"
#include "game/frontend/QuarvelGame.h"
#include "game/shared/GamePorts.h"
#include "game/host/modes/DeathmatchGameModeServer.h"
#include "game/host/modes/TutorialGameModeServer.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/PlayerProfileFiles.h"
#include "game/puzzle/PuzzleModel.h"
#include "game/board/BoardScoreSettings.h"
#include "game/client/puzzleview/GamePadPuzzleController.h"
#include "game/client/puzzleview/MousePuzzleController.h"
#include "game/client/puzzleview/PuzzleView.h"
#include "game/ui/Cursor.h"
#include "game/ui/PopupSystem.h"
#include "game/client/world/GameView.h"

#include <cstdlib>
#include <stdexcept>

namespace qv {

using tamsic::network::NetworkAddress;
using tamsic::network::UNASSIGNED_NETWORK_ADDRESS;
using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

// The value quit loads into the timer that update compares with QUIT_DELAY, so that no wait has to
// be counted from zero.
constexpr float IMMEDIATE_QUIT = 999.0f;
// The settings' game-mode byte names the type.
bool isMode(std::int32_t type, GameModeType mode) { return type == toWire(mode); }
// Used when the rules have no "PublicServerPort".
constexpr std::int32_t DEFAULT_PUBLIC_PORT = 29991;

} // namespace

PlayState::PlayState(GameContext& context) : m_context(context) {}

PlayState::~PlayState() = default;

// Fails in two ways: mode resources that do not load are logged and give false, while a menu that
// cannot be built is shown in an error box and its exception passed on.
bool PlayState::enter()
{
    connectSystems();
    resetCamera();
    if (m_context.m_gameRules != nullptr)
        loadBoardScoreSettings(*m_context.m_gameRules);

    m_gameView = std::make_shared<GameView>(m_context);
    m_gameView->precacheContent();
    for (const char* space : {GAME_SPACE, MENU_SPACE, LOW_SPACE})
        m_gameView->precacheSpace(space);

    try {
        m_resources = std::make_unique<ClientModeResources>(m_context);
    } catch (const std::runtime_error& error) {
        log(LogLevel::Fatal, error.what());
        return false;
    }

    registerAIStates();
    m_controls = std::make_shared<GameContextControls>(m_context);
    // The model gets a way to look the client up instead of a pointer, because each game brings a
    // new client while the model lives through them all. With no game running the lookup gives
    // null.
    m_puzzleModel = std::make_shared<PuzzleModel>([this]() -> GameClientLink* { return m_context.m_gameClient.get(); });
    m_puzzleView = std::make_shared<PuzzleView>(*m_puzzleModel, m_context);

    try {
        m_menuView = std::make_shared<MenuView>(m_context);
        connectMenu();
    } catch (const tamsic::util::Exception& error) {
        log(LogLevel::Error, error.what());
        tamsic::app::showErrorBox(error.what(), "Initialization error");
        throw;
    }

    createFullscreenQuad();
    if (m_context.m_gameRules != nullptr)
        m_debugAbilitiesEnabled = m_context.m_gameRules->getValue<bool>("DebugAbilitiesEnabled", false);
    m_gameView->setSpace(MENU_SPACE);
    if (m_context.m_game != nullptr)
        m_context.m_game->resetFrameTimer();
    std::srand(tamsic::util::clockSeed());
    return true;
}

void PlayState::connectSystems()
{
    // Starting from an empty list keeps a second enter from leaving each handler connected twice.
    m_connections.clear();
    m_connections.push_back(m_context.m_soundSettingsChanged.connect([] {}));
    m_connections.push_back(m_context.m_graphicsSettingsChanged.connect(this, &PlayState::onGraphicsSettingsChanged));
    m_connections.push_back(m_context.m_inputSettingsChanged.connect(this, &PlayState::onInputSettingsChanged));
    if (tamsic::media::InputSystem* input = m_context.m_inputSystem) {
        m_connections.push_back(input->mouseButtonDown.connect([](int, int, int, float, float) {}));
        m_connections.push_back(input->keyUp.connect([this](int key) { onKeyUp(static_cast<std::uint32_t>(key)); }));
        m_connections.push_back(input->padButtonUp.connect(this, &PlayState::onPadButtonUp));
        m_connections.push_back(input->padConnected.connect(this, &PlayState::onPadConnected));
        m_connections.push_back(input->padDisconnected.connect(this, &PlayState::onPadDisconnected));
    }
    if (tamsic::graphics::RenderSystem* render = m_context.m_renderSystem) {
        m_connections.push_back(render->deviceCreated.connect(this, &PlayState::onDeviceCreated));
        m_connections.push_back(render->deviceDestroyed.connect(this, &PlayState::onDeviceDestroyed));
        m_connections.push_back(render->deviceReset.connect(this, &PlayState::onDeviceReset));
        m_connections.push_back(render->deviceLost.connect(this, &PlayState::onDeviceLost));
        m_connections.push_back(render->renderModeChanged.connect(this, &PlayState::onRenderModeChanged));
    }
}

void PlayState::connectMenu()
{
    m_menuConnections.clear();
    MultiplayerView& multiplayer = m_menuView->getMultiplayerView();
    m_menuConnections.push_back(multiplayer.m_joinGame.connect(this, &PlayState::joinGame));
    m_menuConnections.push_back(m_menuView->m_quitRequested.connect(this, &PlayState::quit));
    m_menuConnections.push_back(m_menuView->m_menuRequested.connect(this, &PlayState::requestMenu));
    // The multiplayer page settles ahead of time how endGame finishes: with ShowMenu the world is
    // reset and the menu comes back, otherwise endGame stops once the game's objects are gone.
    m_menuConnections.push_back(multiplayer.m_returnToMenu.connect([this](MultiplayerView::AfterGame afterGame) {
        setReturnToMenu(afterGame == MultiplayerView::AfterGame::ShowMenu);
    }));
    m_menuConnections.push_back(m_menuView->m_startSingleplayerGame.connect(this, &PlayState::onStartSingleplayerGame));
    m_menuConnections.push_back(multiplayer.m_startMultiplayerGame.connect(this, &PlayState::onStartMultiplayerGame));
}

void PlayState::exit()
{
    if (m_menuView)
        m_menuView->stopMusic();
}

// Has to run before update, which moves on the values kept here: the application time, for one, is
// copied before dt is added to it.
void PlayState::preUpdate()
{
    if (m_gameMode)
        m_gameMode->preTick();
    if (m_gameView)
        m_gameView->preTick();
    if (m_context.m_particleSystemEngine != nullptr)
        m_context.m_particleSystemEngine->storePreviousPositions();
    m_previousApplicationTime = m_applicationTime;
}

GameState* PlayState::update(float dt)
{
    // Read once at the top, so the view and the particles are treated alike within one pass even
    // if the pause menu opens or closes halfway through it.
    const bool paused = m_gameMode && m_gameMode->isPauseMenuOpen();
    if (m_context.m_popupSystem)
        m_context.m_popupSystem->update(dt);
    if (!paused && m_gameView)
        m_gameView->update(dt);
    if (!m_quitting && m_menuView)
        m_menuView->update(dt);
    // Reset before the client and the mode run, so a type that one of them sets afterwards stands
    // until the next update.
    if (m_context.m_cursor)
        m_context.m_cursor->setType(CursorType::Normal);
    // The client and the server run ahead of the flag checks below, so a flag raised during these
    // calls is acted on in the same pass.
    if (m_context.m_gameClient)
        m_context.m_gameClient->update(dt);
    if (m_context.m_gameServer)
        m_context.m_gameServer->update(dt);

    // Until the delay has run out the rest of the game keeps updating; the menu alone is left out.
    // The null result stands in place of this state.
    if (m_quitting) {
        m_quitTimer += dt;
        if (m_quitTimer >= QUIT_DELAY)
            return nullptr;
    }
    if (m_menuRequested)
        endGame();
    if (m_joinAccepted) {
        m_joinAccepted = false;
        onJoinAccepted();
    }
    // The check for m_menuRequested has already gone by, so the mode that asks for the end here is
    // destroyed on the next update, well after its own call has returned.
    if (m_gameMode && m_gameMode->updateClient(dt))
        m_menuRequested = true;
    // A tutorial can stand still without the pause menu, so the particles ask about both. The
    // application time below runs on through either.
    if (!paused && !isTutorialPaused() && m_context.m_particleSystemEngine != nullptr)
        m_context.m_particleSystemEngine->update(dt);
    m_applicationTime += dt;
    return this;
}

void PlayState::endGame()
{
    m_menuRequested = false;
    m_leavingOnAnswer = false;
    resetCamera();
    if (m_worldTransitionActive)
        shutdownWorldTransition();
    // The mode goes first: it was built with a raw pointer to the profile that m_gameProfile keeps
    // alive, and it plays on the client released after it.
    m_gameMode.reset();
    m_gameProfile.reset();
    m_context.m_gameClient.reset();
    m_context.m_gameServer.reset();
    m_clientConnections.clear();
    // The game's objects are gone by now in either case; the world, m_inGame and the menu are what
    // depends on this choice.
    if (!m_returnToMenu)
        return;
    if (m_gameView) {
        m_gameView->resetWorld();
        m_gameView->setSpace(MENU_SPACE);
    }
    m_inGame = 0;
    if (m_menuView) {
        m_menuView->show();
        m_menuView->resetAfterGame();
    }
}

void PlayState::showMenu()
{
    log(LogLevel::Trace, "PlayState::showMenu()");
    ++m_showMenuCount;
    if (m_menuView)
        m_menuView->show();
}

void PlayState::quit(QuitTiming timing)
{
    m_quitting = true;
    m_quitTimer = timing == QuitTiming::AfterDelay ? 0.0f : IMMEDIATE_QUIT;
}

void PlayState::showPopup(int popup)
{
    if (m_context.m_popupSystem)
        m_context.m_popupSystem->show(popup, {});
}

// Turns the menu's choice into a server mode and hands it to hostGame. Without a menu, rules or a
// selected profile name nothing is started.
void PlayState::onStartSingleplayerGame(const SinglePlayerGameSetup& setup)
{
    if (!m_menuView || m_context.m_gameRules == nullptr)
        return;
    const std::wstring playerName = m_menuView->getSelectedProfileName();
    if (playerName.empty())
        return;
    // The one is the player himself: two easy bots and one hard one give a limit of 4, with no
    // place left over.
    const std::int32_t playerLimit = 1 + setup.easyBots + setup.mediumBots + setup.hardBots;
    m_gameModeType = toWire(setup.type);
    const tamsic::util::ConfigFile& rules = *m_context.m_gameRules;
    std::shared_ptr<BaseGameModeServer> mode;
    if (setup.type == GameModeType::Deathmatch) {
        // For a deathmatch setup.value counts minutes and the server takes seconds, so 10 becomes
        // 600.
        mode = std::make_shared<DeathmatchGameModeServer>(
            rules, DeathmatchGameModeServer::MatchSetup{.matchTime = static_cast<float>(setup.value) * 60.0f,
                                                        .singlePlayerGame = true,
                                                        .modifiers = setup.modifiers});
    } else if (setup.type == GameModeType::Tutorial) {
        // Here the same field is a choice: 1 means free play, anything else the scripted lesson.
        // It is kept in a member because createGameMode needs it later, once the join is accepted,
        // to pick the client part that matches the server's.
        m_tutorialFlag = setup.value == 1;
        // One round: the tutorial ends with its lesson.
        mode = std::make_shared<TutorialGameModeServer>(
            rules, 1, m_tutorialFlag ? TutorialGameModeServer::Play::Free : TutorialGameModeServer::Play::Scripted);
    } else {
        log(LogLevel::Error, "PlayState::onStartSingleplayerGame() - Unable to create game, ",
            "unknown game mode type: ", static_cast<std::int32_t>(toWire(setup.type)));
        return;
    }
    mode->setMatchSettings(setup.easyBots, setup.mediumBots, setup.hardBots);
    GameServer::Settings settings;
    settings.gameName = defaultGameName(playerName, m_context);
    settings.hostName = playerName;
    // Port 0 leaves the choice of a free port to the system, so hostGame has to ask the session
    // which one it became.
    settings.port = 0;
    settings.maxPlayers = playerLimit;
    settings.isPublic = false;
    hostGame(rules, settings, mode);
}

void PlayState::onStartMultiplayerGame(const MultiplayerGameSetup& setup)
{
    if (!m_menuView || m_context.m_gameRules == nullptr)
        return;
    const std::shared_ptr<PlayerProfile> profile = m_menuView->getSelectedProfile();
    if (!profile)
        return;
    const std::wstring gameName = hostedGameName(*profile, m_context);
    // The game's name passes through the check for player names, with a length limit of its own;
    // any result but 0 stops the start.
    if (checkPlayerName(gameName, GAME_NAME_MAX_LENGTH) != 0)
        return;
    m_gameModeType = toWire(setup.type);
    // One count per kind in the order easy, medium, hard, as setMatchSettings takes them. A
    // botKind of 1 gives 0, 5, 0; a kind outside 0 to 2 adds no bots and does not index the array.
    std::int32_t bots[3] = {0, 0, 0};
    if (setup.fillWithBots && setup.botKind >= 0 && setup.botKind < 3)
        bots[setup.botKind] = 5;
    if (setup.type != GameModeType::Deathmatch) {
        log(LogLevel::Error, "PlayState::onStartMultiplayerGame() - Unable to create game, ",
            "unknown game mode type: ", static_cast<std::int32_t>(toWire(setup.type)));
        return;
    }
    const tamsic::util::ConfigFile& rules = *m_context.m_gameRules;
    auto mode = std::make_shared<DeathmatchGameModeServer>(
        rules, DeathmatchGameModeServer::MatchSetup{.matchTime = static_cast<float>(setup.roundMinutes) * 60.0f,
                                                    .modifiers = setup.modifiers});
    mode->setMatchSettings(bots[0], bots[1], bots[2]);
    GameServer::Settings settings;
    settings.gameName = gameName;
    settings.hostName = profile->getName();
    // A public game takes its port from the rules or the default above; a local one has its own
    // rule for it.
    settings.port = setup.isPublic ? rules.getValue<std::int32_t>("PublicServerPort", DEFAULT_PUBLIC_PORT)
                             : readLanServerPort(rules);
    settings.maxPlayers = setup.maxPlayers;
    settings.isPublic = setup.isPublic;
    hostGame(rules, settings, mode);
}

// The hosting player joins his own server like anyone else, on the port the server actually bound.
void PlayState::hostGame(const tamsic::util::ConfigFile& rules, const GameServer::Settings& settings,
                         const std::shared_ptr<BaseGameModeServer>& mode)
{
    // When the constructor throws, nothing has been assigned yet and no client is built, so the
    // player stays in the menu with the notice.
    try {
        m_context.m_gameServer = std::make_shared<GameServer>(rules, settings, mode);
    } catch (const tamsic::util::Exception&) {
        showPopup(POPUP_SERVER_FAILED);
        return;
    }
    installBotControllers(*m_context.m_gameServer);
    // The server runs in this process and is reached directly, so no facilitator is named.
    createGameClient("localhost", m_context.m_gameServer->getSession()->getLocalAddress().port,
                     UNASSIGNED_NETWORK_ADDRESS);
}

void PlayState::joinGame(const NetworkAddress& host, const NetworkAddress& facilitator)
{
    log(LogLevel::Info, "Join game: ", host.host, ":", host.port);
    createGameClient(host.host, host.port, facilitator);
}

// Both ways into a game, hosting and joining, meet here. The client carries the name of the
// profile selected in the menu, and without one none is built.
void PlayState::createGameClient(const std::string& host, std::int32_t port, const NetworkAddress& facilitator)
{
    const std::wstring playerName = m_menuView ? m_menuView->getSelectedProfileName() : std::wstring();
    if (playerName.empty())
        return;
    GameClient::Settings settings;
    settings.host = host;
    settings.port = port;
    settings.facilitator = facilitator;
    settings.playerName = playerName;
    // Set for guests too; which client really becomes the host is settled by the address given to
    // the server's session below.
    settings.isHostPlayer = true;
    // Releases the former client before the new one is built; with the assignment alone the two
    // would exist side by side for a moment.
    m_context.m_gameClient.reset();
    m_context.m_gameClient = std::make_shared<GameClient>(settings);
    // Only this process's own client may become the host player of the game it hosts.
    if (m_context.m_gameServer)
        m_context.m_gameServer->getSession()->setOwnClientAddress(
            m_context.m_gameClient->getSession()->getLocalAddress());
    // The former client's connections go before the new ones come, and these are in place before
    // update first runs the client.
    m_clientConnections.clear();
    GameClient& client = *m_context.m_gameClient;
    m_clientConnections.push_back(client.joinAccepted.connect(this, &PlayState::onClientJoinAccepted));
    m_clientConnections.push_back(client.joinFailed.connect(this, &PlayState::onJoinFailed));
    m_clientConnections.push_back(client.disconnected.connect(this, &PlayState::onServerDisconnected));
    m_clientConnections.push_back(client.gameStarted.connect(this, &PlayState::onGameStarted));
    m_clientConnections.push_back(client.playerRemoved.connect(this, &PlayState::onPlayerRemoved));
}

// Takes the mode type from the server's answer, which replaces the one set when hosting and is how
// a guest learns it. The game mode itself is built by onJoinAccepted from update.
void PlayState::onClientJoinAccepted(const GameSettingsRecord& settings)
{
    m_gameSettings = settings;
    m_gameModeType = settings.gameModeType;
    m_joinAccepted = true;
}

// Turns the accepted join into a running game. If the mode cannot be built or lacks a movie,
// m_menuRequested is raised, and the next update ends the game through endGame, which also
// releases the client and the server.
void PlayState::onJoinAccepted()
{
    log(LogLevel::Info, "PlayState::onJoinAccepted()");
    // Held by this state for the whole game, as the mode is given just the raw pointer.
    m_gameProfile = m_menuView ? m_menuView->getSelectedProfile() : nullptr;
    m_gameMode = createGameMode(m_gameProfile.get());
    if (!m_gameMode) {
        log(LogLevel::Error, "Unable to create game mode with type: ", m_gameModeType);
        m_gameProfile.reset();
        m_menuRequested = true;
        return;
    }
    if (!m_gameMode->getMissingMovies().empty()) {
        // Without every movie of its flow the game could stop on a screen with no way on: it is left
        // as a failed join is.
        log(LogLevel::Error, "PlayState::onJoinAccepted() - the game cannot be played without ",
            m_gameMode->getMissingMovies().front());
        m_gameMode.reset();
        m_gameProfile.reset();
        showPopup(POPUP_CANNOT_JOIN);
        m_menuRequested = true;
        return;
    }
    if (m_menuView) {
        m_menuView->stopMusic();
        m_menuView->hideAll();
    }
    m_gameMode->setMenuFactory(&PlayState::createPauseMenu);
    // The pause menu factory is set before this call, so the mode has it from the moment it joins.
    m_gameMode->onJoined(m_gameSettings);
    // Has to come before the graphics settings: onGraphicsSettingsChanged leaves the space alone
    // unless this is 1, and the game would stay in the menu's space.
    m_inGame = 1;
    onGraphicsSettingsChanged();
    // The mode was built with whatever controller there was, null if none had been made. This
    // makes the one that fits the settings and hands it to the view and the mode.
    setPuzzleController(usePadControl());
    if (m_context.m_game != nullptr)
        m_context.m_game->resetFrameTimer();
}

// Gives null both when a part from enter is absent and when the type is neither of the two known
// ones; the caller treats the cases alike.
std::shared_ptr<BaseGameModeClient> PlayState::createGameMode(PlayerProfile* profile)
{
    if (!m_gameView || !m_puzzleModel || !m_puzzleView || !m_resources)
        return nullptr;
    if (isMode(m_gameModeType, GameModeType::Deathmatch))
        return std::make_shared<DeathmatchGameModeClient>(m_context, *m_resources, *m_gameView, *m_puzzleModel,
            m_puzzleController.get(), *m_puzzleView, m_gameSettings, profile);
    if (isMode(m_gameModeType, GameModeType::Tutorial))
        return std::make_shared<TutorialGameModeClient>(m_context, *m_resources, *m_gameView, *m_puzzleModel,
            m_puzzleController.get(), *m_puzzleView, m_gameSettings, profile,
            m_tutorialFlag ? TutorialGameModeClient::Part::Abilities : TutorialGameModeClient::Part::Basics);
    return nullptr;
}

// Static, as it is handed to the mode as a plain function: what it needs comes in through the
// context.
std::shared_ptr<InGameMenu> PlayState::createPauseMenu(GameContext& context, InGameMenu::Game game, GameModeType type)
{
    try {
        return std::make_shared<PauseMenu>(context, game, type);
    } catch (const tamsic::util::Exception& error) {
        // The game goes on without its menu; Escape then has nothing to open.
        log(LogLevel::Error, error.what());
        return nullptr;
    }
}

bool PlayState::isTutorialPaused() const
{
    // The cast of a null pointer gives null, so having no mode and having another kind of mode
    // both count as not paused.
    const auto* tutorial = dynamic_cast<const TutorialGameModeClient*>(m_gameMode.get());
    return tutorial != nullptr && tutorial->isTutorialPaused();
}

bool PlayState::isPopupShowing() const { return m_context.m_popupSystem && m_context.m_popupSystem->isShowing(); }

void PlayState::togglePauseMenu()
{
    // While a popup is up it is the popup that waits for an answer, so the menu does not open or
    // close behind it.
    if (m_inGame != 1 || !m_gameMode || isPopupShowing())
        return;
    m_gameMode->togglePauseMenu();
}

void PlayState::onJoinFailed(std::int32_t)
{
    log(LogLevel::Info, "PlayState::onJoinFailed() - disconnecting...");
    m_menuRequested = true;
}

void PlayState::onServerDisconnected(std::int32_t reason)
{
    log(LogLevel::Warning, "PlayState::onServerDisconnected() - reason: ", reason);
    // The leaving is already settled, for example by a kick, whose popup has given the reason; the
    // disconnection that follows adds no second notice.
    if (m_menuRequested || m_leavingOnAnswer)
        return;
    // Reason 1 is a host gone silent and 2 a lost connection; any other number, 0 or 3 for
    // instance, counts as the host having closed the game.
    const int popup = reason == 1 ? POPUP_HOST_SILENT : reason == 2 ? POPUP_CONNECTION_LOST : POPUP_HOST_CLOSED;
    // Without a mode there is no match to keep standing behind the notice, and without a popup
    // system no answer would ever come, so the game ends at once.
    if (!m_gameMode || !m_context.m_popupSystem) {
        showPopup(popup);
        m_menuRequested = true;
        return;
    }
    // The notice comes up over the match, which stands still behind it, and the player leaves the
    // match with his answer: he sees what ended and where he was.
    m_leavingOnAnswer = true;
    // The flag is looked at again when the answer comes: endGame lowers it, so a late answer
    // cannot end a game started since.
    m_context.m_popupSystem->show(popup, [this](PopupSystem::Response) {
        if (m_leavingOnAnswer)
            m_menuRequested = true;
    });
}

void PlayState::onGameStarted() { log(LogLevel::Trace, "PlayState::onGameStarted()"); }

void PlayState::onPlayerRemoved(Player& player, PlayerDeparture departure)
{
    // The signal is raised for other players as well, so the removed one is compared with the
    // client's own player by address. Only his being kicked is handled here.
    const GameClient* client = m_context.m_gameClient.get();
    if (client == nullptr || client->getLocalPlayer() != &player || departure != PlayerDeparture::Kicked)
        return;
    showPopup(POPUP_KICKED);
    m_menuRequested = true;
}

// The player's choice is not enough: with no pad at place 0 the mouse is used, while the stored
// choice stays as it was.
bool PlayState::usePadControl() const
{
    const bool padChosen = m_context.m_userSettings != nullptr && m_context.m_userSettings->m_mouseControllerDisabled;
    return padChosen && m_context.m_inputSystem != nullptr && m_context.m_inputSystem->isPadConnected(0);
}

void PlayState::setPuzzleController(bool usePad)
{
    if (!m_puzzleModel || !m_controls)
        return;
    std::int32_t axis = 0;
    // A move in progress is applied before its controller is replaced, and the locked axis goes
    // over to the new one; with no controller before, it starts at 0.
    if (m_puzzleController) {
        axis = m_puzzleController->getLockedAxis();
        m_puzzleController->applyMove();
    }
    // The old controller stays alive until the view and the mode have let go of it.
    const std::shared_ptr<PuzzleController> previous = m_puzzleController;
    if (usePad)
        m_puzzleController = std::make_shared<GamePadPuzzleController>(*m_controls, *m_puzzleModel);
    else
        m_puzzleController = std::make_shared<MousePuzzleController>(
            *m_controls, *m_puzzleModel, m_puzzleView ? m_puzzleView->getSettings().placement : BoardPlacement{});
    // The axis is set before the view gets the controller, so the arrows are updated against the
    // right lock.
    m_puzzleController->setLockedAxis(axis);
    if (m_puzzleView) {
        m_puzzleView->setController(m_puzzleController.get());
        m_puzzleView->updateArrows();
        m_puzzleView->onBoardLockChanged(axis);
    }
    if (m_gameMode)
        m_gameMode->setPuzzleController(m_puzzleController.get());
}

void PlayState::onKeyUp(std::uint32_t key)
{
    if (key == ESCAPE_KEY)
        togglePauseMenu();
}

void PlayState::onPadButtonUp(int pad, int button)
{
    // Only the first pad counts, and only during a game. Leaving goes through the flag, so update
    // ends the game and not this handler.
    if (pad != 0 || m_inGame != 1)
        return;
    if (button == PAD_BUTTON_LEAVE)
        m_menuRequested = true;
    else if (button == PAD_BUTTON_PAUSE)
        togglePauseMenu();
}

void PlayState::onPadDisconnected(int pad)
{
    if (pad != 0)
        return;
    // Only a player who chose the pad is interrupted: the pause menu opens, and the popup's number
    // is kept so that onPadConnected can take the notice away again.
    if (m_context.m_userSettings != nullptr && m_context.m_userSettings->m_mouseControllerDisabled
        && m_context.m_popupSystem) {
        if (m_gameMode)
            m_gameMode->openPauseMenu();
        m_padPopup = m_context.m_popupSystem->show(POPUP_PAD_LOST, [this](PopupSystem::Response response) {
            onPadPopupClosed(static_cast<std::int32_t>(response));
        });
    }
    applyInputSettings(m_context);
}

void PlayState::onPadConnected(int pad)
{
    if (pad != 0)
        return;
    // -1 means no pad popup is recorded. Plugging the pad back in dismisses the notice without
    // touching the player's choice of the pad.
    if (m_context.m_userSettings != nullptr && m_context.m_userSettings->m_mouseControllerDisabled && m_padPopup != -1
        && m_context.m_popupSystem)
        m_context.m_popupSystem->dismiss(m_padPopup);
    applyInputSettings(m_context);
}

// Ok means going on with the mouse; any other answer leaves the settings and the recorded popup as
// they are.
void PlayState::onPadPopupClosed(std::int32_t answer)
{
    if (answer != static_cast<std::int32_t>(PopupSystem::Response::Ok))
        return;
    m_padPopup = -1;
    // Cleared before applyInputSettings, so that what gets applied is already the mouse.
    if (m_context.m_userSettings != nullptr)
        m_context.m_userSettings->m_mouseControllerDisabled = false;
    applyInputSettings(m_context);
    // A running tutorial is not carried on with the other control: the next update ends it.
    if (m_gameMode && isMode(m_gameModeType, GameModeType::Tutorial))
        m_menuRequested = true;
    if (m_menuView && m_menuView->getCurrentScreen() == MenuView::Screen::HowTo)
        m_menuView->show();
}

// Makes a new controller on any input change, even when its kind stays the same;
// setPuzzleController carries over the move and the axis, so this may come in the middle of a
// game.
void PlayState::onInputSettingsChanged() { setPuzzleController(usePadControl()); }

void PlayState::onGraphicsSettingsChanged()
{
    // Without settings the highest of the three levels applies. A number outside 0 to 2 changes
    // neither the emission nor the space.
    const std::int32_t quality = m_context.m_userSettings != nullptr ? m_context.m_userSettings->m_graphicsQuality : 2;
    if (m_context.m_particleSystemEngine != nullptr) {
        if (quality == 0)
            m_context.m_particleSystemEngine->setEmissionRateScale(0.33f);
        else if (quality == 1)
            m_context.m_particleSystemEngine->setEmissionRateScale(0.66f);
        else if (quality == 2)
            m_context.m_particleSystemEngine->setEmissionRateScale(1.0f);
    }
    // From the menu just the particles change and the menu's space stays up; onJoinAccepted calls
    // this again once the game has begun.
    if (m_inGame != 1 || !m_gameView)
        return;
    // Levels 1 and 2 share a space, so here they differ by their emission alone, 0.66 against 1.0.
    if (quality == 0)
        m_gameView->setSpace(LOW_SPACE);
    else if (quality == 1 || quality == 2)
        m_gameView->setSpace(GAME_SPACE);
}

} // namespace qv
