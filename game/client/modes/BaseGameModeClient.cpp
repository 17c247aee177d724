/*
 * Runs the client's side of a game mode, turning host messages, movie commands and client signals
 * into changes to the puzzle board, the HUD, the cities, the music and the camera. The constructor
 * registers the message handlers and loads the movies; onJoined() must follow to set up the board,
 * the game systems, the stats and the players. From then on updateClient() moves the mode forward
 * step by step and reports when to leave. Some work is deferred through shared marks:
 * m_returnToLobby waits for a camera slide to end, m_checkStartButton for the next step.
 */
#include "game/client/modes/BaseGameModeClient.h"

#include "engine/media/MusicSystem.h"
#include "engine/media/SoundSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GUISystem.h"
#include "engine/network/NetworkMessage.h"
#include "game/client/core/GameClient.h"
#include "game/client/core/HostPayload.h"
#include "game/client/modes/InGameMenu.h"
#include "game/client/modes/ModeMovieCommands.h"
#include "game/client/modes/ModePlayers.h"
#include "game/client/modes/OptionalMovie.h"
#include "game/client/modes/ProfileRecorder.h"
#include "game/client/modes/RoundCountdown.h"
#include "game/client/modes/SpectateDisplay.h"
#include "game/context/CursorType.h"
#include "game/context/GameContext.h"
#include "game/context/UserSettings.h"
#include "game/shared/BaseGameModeStats.h"
#include "game/shared/ChatLine.h"
#include "game/shared/ChatMessagePayload.h"
#include "game/shared/GameSystemClient.h"
#include "game/shared/GameMessages.h"
#include "game/shared/GameRoundStartedPayload.h"
#include "game/shared/Player.h"
#include "game/shared/PostGameStartedPayload.h"
#include "game/shared/PostGameUpdatePayload.h"
#include "game/shared/RoundProfileStatsPayload.h"
#include "game/shared/SpectateStateUpdatePayload.h"
#include "game/puzzle/PuzzleModel.h"
#include "game/client/puzzleview/PuzzleController.h"
#include "game/client/puzzleview/PuzzleHud.h"
#include "game/client/puzzleview/PuzzleView.h"
#include "game/ui/Cursor.h"
#include "game/client/world/City.h"
#include "game/client/world/GameView.h"
#include "game/client/world/Globe.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

namespace qv {

using tamsic::util::Vector3;
using tamsic::gui::GUI;
using tamsic::network::NetworkMessage;
using tamsic::util::log;
using tamsic::util::LogLevel;

// m_players has to exist before the body runs, because registerHandlers() finds the client through
// it. The hooks capture this, so the mode must stay at one address for as long as they can be
// called.
BaseGameModeClient::BaseGameModeClient(GameContext& context, GameView& gameView, PuzzleModel& puzzleModel,
    PuzzleController* controller, PuzzleView& puzzleView, const GameSettingsRecord& settings,
    PlayerProfile* profile)
    : GameMode(settings.singlePlayerGame), m_context(&context), m_gameView(&gameView), m_puzzleModel(&puzzleModel),
      m_controller(controller), m_puzzleView(&puzzleView), m_profile(profile), m_settings(settings),
      m_locations(settings.settingList),
      m_players(std::make_unique<ModePlayers>(context, gameView,
          ModePlayers::Hooks{.killed = [this](Player& p) { onPlayerKilled(p); },
              .readyChanged = [this](Player& p, bool ready) { updatePlayerReady(p, ready); },
              // The lobby's city list only asks the host; the city the lobby names is the one the host gave.
              .cityChanged =
                  [this](Player& p) {
                      // The lobby marks one active location, the local player's; another player's
                      // move changes the globe alone.
                      if (isLocalPlayer(p))
                          m_lobby.setActiveLocation(p.getCity());
                      onPlayerChangedCity(p);
                  }})),
      m_profileRecorder(std::make_unique<ProfileRecorder>(profile))
{
    registerHandlers();
    loadMovies();
    bindHud();
}

// m_alive goes false before anything is torn down, so a message handler called from here on does
// nothing instead of touching members that are half gone.
BaseGameModeClient::~BaseGameModeClient()
{
    *m_alive = false;
    m_profileRecorder->finish();
    m_menuMusic.stop();
    m_lobbyMusic.stop();
    resetMusic();
    // The model, the view and the controller were handed in and are not owned, so destroying the
    // mode would not clear them; what it left in them is undone by hand.
    m_puzzleModel->disconnectAll();
    m_puzzleView->clearBlocksNow();
    if (m_controller)
        m_controller->deactivate();
    // The reverb, the volume and the cursor belong to systems of the context, not to the mode, so
    // they are put back for whatever runs next.
    restoreReverb();
    setSfxGeneralVolume(1.0f);
    tellCursorMenuVisible(true);
    m_roundSound.stop();
    m_players->forgetAll();
    // The connected slots capture this. They are let go before the pause menu, whose quitGame
    // signal one of them is connected to.
    m_connections.clear();
    m_pauseMenu.reset();
}

// ---- construction ----

void BaseGameModeClient::handleMessage(std::uint32_t id, std::function<void(const NetworkMessage&)> handler)
{
    // Without a client there is nothing to register with, and the handler is dropped silently.
    GameClient* const client = getClient();
    if (client == nullptr)
        return;
    // The client's copy holds only a weak reference to the flag, so a registered handler does not
    // keep it alive after the mode is gone.
    client->addMessageHandler(id, [alive = std::weak_ptr<bool>(m_alive), handler = std::move(handler)](
                                      const NetworkMessage& message) {
        // Both tests count: lock() fails once the flag is freed, while *living is already false
        // during the destructor, when the flag still exists.
        const auto living = alive.lock();
        if (living && *living)
            handler(message);
    });
}

void BaseGameModeClient::registerHandlers()
{
    handlePayload<GameRoundStartedPayload>(
        "BaseGameModeClient::onRoundStarted()", [this](const GameRoundStartedPayload& started) {
            // The seed and the joining mark are stored first, because onRoundStarted() reads
            // m_joiningRunningRound to decide whether the cities are reset.
            setBoardSeed(static_cast<std::uint32_t>(started.seed));
            m_joiningRunningRound = started.joiningRunningRound;
            onRoundStarted();
        });
    handleMessage(msg::Game_GameRoundEnded, [this](const NetworkMessage& message) {
        const GameClient* const client = getClient();
        // The stats object reads this message itself, with the client's help. A payload it rejects
        // drops the whole message and the round does not end here; without stats or a client
        // nothing is read and the round ends all the same.
        if (getStats() && client != nullptr
            && !acceptHostPayload(
                getStats()->readRoundEnded(message, *client), "BaseGameModeClient::onRoundEnded()", LogLevel::Error))
            return;
        onRoundEnded();
    });
    handleMessage(msg::Game_GameRoundCountDownStarted, [this](const NetworkMessage&) { onRoundCountdownStarted(); });
    handleMessage(msg::Game_GameEnded, [this](const NetworkMessage&) { onGameEnded(); });
    handleMessage(msg::Game_GameRestarted, [this](const NetworkMessage&) { onGameRestarted(); });
    handlePayload<ChatMessagePayload>(
        "BaseGameModeClient::onChatMessage()", [this](const ChatMessagePayload& chat) { onChatMessage(chat); });
    handlePayload<RoundProfileStatsPayload>("BaseGameModeClient::onRoundProfileStats()",
        [this](const RoundProfileStatsPayload& stats) { m_profileRecorder->onRoundStats(stats); });
    handlePayload<SpectateStateUpdatePayload>("BaseGameModeClient::onSpectateStateUpdate()",
        [this](const SpectateStateUpdatePayload& update) { onSpectateStateUpdate(update); });
}

// Returns null when there is no GUI system or the movie fails to load, and only the second case is
// noted as a missing movie. Callers have to cope with null. The assert on the piece's need is gone
// in builds with NDEBUG.
std::shared_ptr<GUI> BaseGameModeClient::loadMovie(HudPiece piece)
{
    assert(HudTable::row(piece).need == HudNeed::Required && "the mode loads the movies it is not played without");
    if (m_context->m_guiSystem == nullptr)
        return nullptr;
    const std::string path = HudTable::row(piece).movie;
    std::shared_ptr<GUI> movie(m_context->m_guiSystem->loadGUI(path, tamsic::gui::AspectMode::Stretch));
    if (!movie)
        noteMissingMovie(path);
    return movie;
}

// Takes the result of loadMovie() as it comes: a null movie is skipped. The connection is kept in
// m_connections until the mode is destroyed.
void BaseGameModeClient::connectCommands(
    const std::shared_ptr<GUI>& movie, std::function<void(GUI*, const std::string&, const std::string&)> handler)
{
    if (movie)
        m_connections.push_back(movie->commandSignal.connect(std::move(handler)));
}

void BaseGameModeClient::loadMovies()
{
    // onGuiCommand() goes through m_movieCommands, which is built further down, so no movie may
    // send a command before that line has run.
    const auto onCommand = [this](GUI* movie, const std::string& command, const std::string& argument) {
        onGuiCommand(movie, command, argument);
    };
    m_countdown = std::make_unique<RoundCountdown>(loadMovie(HudPiece::Countdown),
        RoundCountdown::Hooks{.fillBoard = [this] { onCountdownFillBoard(); },
            .finished = [this] { onRoundCountdownFinished(); }});
    connectCommands(m_countdown->getMovie(), onCommand);
    m_chat = ChatPanel(loadMovie(HudPiece::Chat),
                       isSinglePlayerGame() ? ChatPanel::Audience::Nobody : ChatPanel::Audience::Players);
    connectCommands(m_chat.getMovie(), onCommand);
    m_lobby = LobbyScreen(loadMovie(HudPiece::Lobby));
    connectCommands(m_lobby.getMovie(), onCommand);
    // Built after the lobby and the chat have their movies. Leaving only raises m_leave, which
    // updateClient() returns at the end of a step, so the mode is not torn down from inside a
    // movie's command.
    m_movieCommands = std::make_unique<ModeMovieCommands>(m_lobby, m_chat,
        ModeMovieCommands::Hooks{.send = [this](const NetworkMessage& message) { send(message); },
            .canStart = [this] { return canStart(); },
            .startGame = [this] {
                if (GameClient* const client = getClient())
                    client->requestGameStart();
            },
            .leave = [this] { m_leave = true; }});
    std::shared_ptr<GUI> spectateMovie = loadMovie(HudPiece::Spectate);
    std::shared_ptr<GUI> spectateQuickmenu = loadMovie(HudPiece::SpectateQuickmenu);
    m_spectate = std::make_unique<SpectateDisplay>(std::move(spectateMovie), std::move(spectateQuickmenu));
    // The qualified name runs this class's layout: the constructor calls this function, when the
    // derived part does not exist yet. The resize handler below uses the plain name. Either way
    // m_spectate must already be set, as layoutHud() uses it unchecked.
    BaseGameModeClient::layoutHud();
    if (m_context->m_guiSystem != nullptr)
        m_screenConnection = m_context->m_guiSystem->screenResized.connect(
            [this](const tamsic::graphics::RenderMode&) { layoutHud(); });
}

void BaseGameModeClient::layoutHud()
{
    m_chat.layout();
    m_spectate->layout();
}

// The pieces are bound as functions that look the movie up when asked, not as stored pointers.
// Cities come and go and the pause menu is only created in onJoined(), so a pointer taken here
// would be missing or stale.
void BaseGameModeClient::bindHud()
{
    // One entry per globe slot; a slot without a city, or a missing globe, yields null.
    m_hud.bind(HudPiece::CityPanels, HudTable::Movies{.count = Globe::SLOT_COUNT, .at = [this](std::size_t slot) -> GUI* {
        const Globe* const globe = getGlobe();
        const City* const city = globe ? globe->getCity(static_cast<unsigned>(slot)) : nullptr;
        return city ? city->getHud().get() : nullptr;
    }});
    m_hud.bind(HudPiece::ResourcePanel, [this] { return m_puzzleView->getHud().getResourceBar(); },
               [this](float) { m_puzzleView->renderHud(); });
    m_hud.bind(HudPiece::ComboSize, [this] { return m_puzzleView->getHud().getComboSize(); });
    m_hud.bind(HudPiece::ChainCombo, [this] { return m_puzzleView->getHud().getChainCombo(); });
    m_hud.bind(HudPiece::Countdown, [this] { return m_countdown->getMovie().get(); });
    m_hud.bind(HudPiece::Chat, [this] { return m_chat.getMovie().get(); });
    m_hud.bind(HudPiece::Lobby, [this] { return m_lobby.getMovie().get(); });
    m_hud.bind(HudPiece::Spectate, [this] { return m_spectate->getMovie().get(); });
    // The pause menu offers the table no movie, hence the count of 0, and draws itself through the
    // callback, which tests for the menu because it can be absent.
    m_hud.bind(HudPiece::PauseMenu, HudTable::Movies{.count = 0, .at = {}}, [this](float elapsed) {
        if (m_pauseMenu)
            m_pauseMenu->render(elapsed);
    });
    m_hud.bind(HudPiece::SpectateQuickmenu, [this] { return m_spectate->getQuickmenu().get(); });
}

// The order matters: the board is initialised before the view attaches to it, and the systems and
// the stats are created before the first player is announced, so that code run for a join can find
// them.
void BaseGameModeClient::onJoined(const GameSettingsRecord& settings)
{
    m_settings = settings;
    m_puzzleModel->init(settings.board);
    m_puzzleView->attachBoard();
    createGameSystems();
    createStats();
    if (GameClient* const client = getClient()) {
        // Players already listed are joined by hand, since their playerAdded signals may have
        // fired before the slot below was connected.
        for (std::size_t i = 0; i < client->getNumPlayers(); ++i)
            onPlayerJoined(*client->getPlayerAt(i));
        // The accept announces every player it listed once more: each joins once.
        m_connections.push_back(client->playerAdded.connect([this](Player& player) {
            if (!m_players->hasJoined(player))
                onPlayerJoined(player);
        }));
        m_connections.push_back(client->playerRemoved.connect(
            [this](Player& player, PlayerDeparture departure) { onPlayerLeft(player, departure); }));
        m_connections.push_back(client->gameStarted.connect([this] { onGameStarted(); }));
        // Sent once the client's signals are connected, so that nothing the host does on hearing
        // it is missed here.
        send(NetworkMessage(msg::Game_PlayerFullyConnected));
    }
    // Both the factory and the menu it returns are optional, which is why m_pauseMenu is tested
    // wherever it is used.
    if (m_menuFactory) {
        const InGameMenu::Game game =
            isSinglePlayerGame() ? InGameMenu::Game::SinglePlayer : InGameMenu::Game::Multiplayer;
        m_pauseMenu = m_menuFactory(*m_context, game, getGameModeType());
        if (m_pauseMenu) {
            m_pauseMenu->hide();
            m_connections.push_back(m_pauseMenu->quitGame.connect([this] { m_leave = true; }));
        }
    }
}

// ---- helpers ----

void BaseGameModeClient::setClock(Clock clock) { m_profileRecorder->setClock(std::move(clock)); }

const PlayerRecords& BaseGameModeClient::getRecordsBeforeRound() const
{
    return m_profileRecorder->getRecordsBeforeRound();
}

std::int32_t BaseGameModeClient::getSpectateCode() const { return m_spectate->getCode(); }

const std::shared_ptr<GUI>& BaseGameModeClient::getCountdownMovie() const { return m_countdown->getMovie(); }

const std::shared_ptr<GUI>& BaseGameModeClient::getSpectateMovie() const { return m_spectate->getMovie(); }

const std::shared_ptr<GUI>& BaseGameModeClient::getSpectateQuickmenu() const { return m_spectate->getQuickmenu(); }

// The client, the local player and the globe can each be null, and the code here tests them before
// following the pointer.
GameClient* BaseGameModeClient::getClient() const { return m_players->getClient(); }
Player* BaseGameModeClient::getLocalPlayer() const { return m_players->getLocalPlayer(); }
Globe* BaseGameModeClient::getGlobe() const { return m_players->getGlobe(); }
City* BaseGameModeClient::getCityOfPlayer(const Player& player) const { return m_players->getCityOfPlayer(player); }
bool BaseGameModeClient::isLocalPlayer(const Player& player) const { return m_players->isLocalPlayer(player); }
bool BaseGameModeClient::localPlayerHas(std::int32_t flag) const { return m_players->localPlayerHas(flag); }
std::int32_t BaseGameModeClient::islandIndexOf(const Player& player) const { return m_players->islandIndexOf(player); }

// With no client the message is dropped without a word.
void BaseGameModeClient::send(const NetworkMessage& message) const
{
    if (GameClient* const client = getClient())
        client->send(message, GameClient::SEND_MODE);
}

// The system is held twice: in m_clientSystems for preTick() and render(), and by the base class
// as an ordinary game system. The copy has to come before the move, or m_clientSystems would
// receive an empty pointer.
void BaseGameModeClient::addClientSystem(std::shared_ptr<GameSystemClient> system)
{
    m_clientSystems.push_back(system);
    addGameSystem(std::move(system));
}

// Both lists have to let go, since either one would keep the shared systems alive.
void BaseGameModeClient::releaseClientSystems()
{
    m_clientSystems.clear();
    releaseGameSystems();
}

// The event is local, so the caller has no handle to stop the sound with. Sounds that must be
// stopped later, such as the music, go through startSound() with a member event.
void BaseGameModeClient::playSound(const std::string& path) const
{
    tamsic::media::SoundEvent event;
    startSound(path, event);
}

void BaseGameModeClient::startSound(const std::string& path, tamsic::media::SoundEvent& event) const
{
    if (m_context->m_soundSystem && m_context->m_soundSystem->getEvent(path, event))
        event.start();
}

void BaseGameModeClient::promptMusicCue(std::int32_t cue) const
{
    if (m_context->m_musicSystem)
        m_context->m_musicSystem->promptCue(cue);
}

void BaseGameModeClient::resetMusic() const
{
    if (m_context->m_musicSystem)
        m_context->m_musicSystem->reset();
}

// The number is cast without a range check, so callers must pass a value of CursorType.
void BaseGameModeClient::setCursorType(std::int32_t type) const
{
    if (m_context->m_cursor)
        m_context->m_cursor->setType(static_cast<CursorType>(type));
}

void BaseGameModeClient::tellCursorMenuVisible(bool visible) const
{
    Cursor* const cursor = m_context->m_cursor.get();
    if (cursor == nullptr)
        return;
    // Only a hidden cursor is turned back to Normal. updateClient() calls this in each step, and
    // resetting any other type would undo what setCursorType() chose.
    if (visible && cursor->getType() == CursorType::Hidden)
        cursor->setType(CursorType::Normal);
    else if (!visible)
        cursor->setType(CursorType::Hidden);
}

void BaseGameModeClient::setSfxGeneralVolume(float volume) const
{
    if (m_context->m_soundSystem)
        m_context->m_soundSystem->setCategoryVolume("sfx/ingame/general", volume);
}

void BaseGameModeClient::restoreReverb() const
{
    if (m_context->m_soundSystem)
        m_context->m_soundSystem->restoreReverb();
}

void BaseGameModeClient::showCityHuds() const
{
    if (Globe* const globe = getGlobe())
        globe->showCityHuds();
}

void BaseGameModeClient::hideCityHuds() const
{
    if (Globe* const globe = getGlobe())
        globe->hideCityHuds();
}

// The seed is the one stored by the round-started handler; a fill that runs before that message
// uses the seed held until then.
void BaseGameModeClient::fillLocalBoard(float fillTime) { m_puzzleModel->fillBoard(getBoardSeed(), fillTime); }

void BaseGameModeClient::resetPuzzle()
{
    resetController();
    m_puzzleModel->reset();
    m_puzzleView->reset();
}

void BaseGameModeClient::resetController()
{
    if (m_controller)
        m_controller->reset();
}

// The characters are removed, not escaped, so the result is never longer than the input but may be
// empty, which onChatMessage() tests for.
std::wstring BaseGameModeClient::stripMarkup(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (const wchar_t c : text)
        if (std::wstring_view(MOVIE_MARKUP_CHARACTERS).find(c) == std::wstring_view::npos)
            out.push_back(c);
    return out;
}

// ---- operations the play state calls ----

void BaseGameModeClient::setPuzzleController(PuzzleController* controller)
{
    // The hook sees the new controller before it is activated, and must accept null, which takes
    // the controller away.
    m_controller = controller;
    onPuzzleControllerSet(controller);
    if (m_controller)
        m_controller->activate();
}

void BaseGameModeClient::openPauseMenu()
{
    if (m_pauseMenu && !m_pauseMenu->isOpen())
        m_pauseMenu->show();
}

// An open menu is sent back() rather than hide(), so the menu itself settles what going back
// means.
void BaseGameModeClient::togglePauseMenu()
{
    if (!m_pauseMenu)
        return;
    if (m_pauseMenu->isOpen())
        m_pauseMenu->back();
    else
        m_pauseMenu->show();
}

// True only in a single-player game, so this answers whether the game stands still, not whether
// the menu shows. In multiplayer an open menu gives false and the game runs on; getHudCover() and
// isMenuVisible() therefore ask the menu directly.
bool BaseGameModeClient::isPauseMenuOpen() const
{
    return m_pauseMenu && m_pauseMenu->isOpen() && isSinglePlayerGame();
}

// ---- the round cycle ----

void BaseGameModeClient::onGameStarted() { GameMode::startGame(); }

void BaseGameModeClient::onGameEnded() { GameMode::endGame(); }

void BaseGameModeClient::onRoundStarted()
{
    GameMode::onRoundStarted();
    // Does nothing unless the camera is at the round-over view, so it does no harm to ask for the
    // slide here as well as at the countdown and at a restart.
    startCameraRoundStartSlide();
    m_winLoseMusicWanted = true;
    m_menuMusic.stop();
    m_lobbyMusic.stop();
    m_puzzleModel->reset();
    m_puzzleView->onRoundStarted();
    resetController();
    // Spawn sounds stay off until onRoundCountdownFinished() turns them on, so a board filled
    // during the countdown is heard as the one sound onCountdownFillBoard() plays.
    m_puzzleView->disableSpawnSound();
    // For a player who joins a running round the cities keep their present state, because the
    // others are already playing with it.
    if (!m_joiningRunningRound)
        m_players->resetCitiesForRound();
    m_roundSound.stop();
}

void BaseGameModeClient::onRoundEnded()
{
    GameMode::onRoundEnded();
    m_players->forEachCity([](City& city) { city.hideSuddenDeath(); });
    // A player who was not in the round keeps his lobby open and his board untouched.
    if (localPlayerHas(PLAYER_STATE_IN_ROUND)) {
        m_lobby.hide();
        resetController();
        restoreReverb();
        setSfxGeneralVolume(1.0f);
        m_puzzleModel->reset();
        if (Globe* const globe = getGlobe())
            globe->hideFog();
        m_puzzleView->reset();
    }
    // Runs whether or not the local player took part, and either pointer can be null.
    m_profileRecorder->onRoundEnded(getLocalPlayer(), getStats().get());
}

void BaseGameModeClient::onRoundCountdownStarted()
{
    GameMode::startRoundCountdown();
    m_lobby.hide();
    startCameraRoundStartSlide();
    m_countdown->start(getGameModeType(),
                       isSinglePlayerGame() ? RoundCountdown::Game::SinglePlayer : RoundCountdown::Game::Multiplayer);
    // The counterpart of onGameRestarted(), which hides the board's view.
    m_puzzleView->setVisible(true);
}

void BaseGameModeClient::updateRoundCountdown(float dt) { m_countdown->update(dt); }

// The board is filled from the countdown's timer, so a missing countdown movie leaves no player without one.
void BaseGameModeClient::onCountdownFillBoard()
{
    log(LogLevel::Trace, "BaseGameModeClient::updateRoundCountdown() - filling board");
    fillLocalBoard(BOARD_FILL_TIME);
    playSound("global/sfx/puzzle/BlockSpawnInit");
}

void BaseGameModeClient::onRoundCountdownFinished()
{
    GameMode::onRoundCountdownFinished();
    // The parameters are set before the cue is prompted, so that the cue starts with them.
    if (m_context->m_musicSystem) {
        m_context->m_musicSystem->setParameterValue(3, static_cast<float>(tamsic::util::randomInt(0, 3)));
        m_context->m_musicSystem->setParameterValue(2, 0.0f);
    }
    promptMusicCue(m_musicCue);
    m_puzzleView->enableSpawnSound();
    m_puzzleView->fadeOutResourceBar(1.0f);
    // The recorder hears of the round only now, so the countdown lies outside the round it
    // records.
    m_profileRecorder->onRoundStarted();
}

void BaseGameModeClient::onGameRestarted()
{
    m_roundSound.stop();
    // The lobby does not open here but in onCameraSlideFinished(), when a slide ends. Of the
    // functions that set the camera going, startCameraRoundStartSlide() leaves this mark standing,
    // while the round-over and sudden-death ones clear it.
    m_returnToLobby = true;
    startCameraRoundStartSlide();
    m_menuMusic.stop();
    m_players->forEachCity([](City& city) {
        city.hideDPCLoi();
        city.hideSuddenDeath();
        city.clearLatePlayer();
    });
    m_puzzleView->setVisible(false);
}

void BaseGameModeClient::onPostGameStarted(const PostGameStartedPayload&)
{
    // Only a player with a record from the round gets the menu music and loses the lobby; one who
    // waited there stays in it.
    if (localPlayerHas(PLAYER_STATE_ROUND_RECORD)) {
        m_lobby.hide();
        // The event object is reused, so a track still playing is stopped before startSound()
        // fills the object anew.
        m_menuMusic.stop();
        startSound("global/music/MenuMusic", m_menuMusic);
    }
    m_players->forEachCity([](City& city) { city.hideSuddenDeath(); });
}

void BaseGameModeClient::onPostGameUpdate(const PostGameUpdatePayload& update)
{
    if (!isSinglePlayerGame())
        m_spectate->setTimer(update.remaining);
}

// ---- players ----

void BaseGameModeClient::onPlayerJoined(Player& player)
{
    // Comes first, because the playerAdded slot asks hasJoined() and would otherwise let the same
    // player join again.
    m_players->markJoined(player);
    log(LogLevel::Trace, "BaseGameModeClient::onPlayerJoined() - Player: ", player.getName());
    // A city of -1 means the player has none yet, so there is nothing to place on the globe or to
    // follow.
    if (player.getCity() != -1) {
        if (Globe* const globe = getGlobe())
            globe->onPlayerJoined(player, isLocalPlayer(player) ? PlayerSide::Local : PlayerSide::Other);
        m_players->follow(player);
    }
    onPlayerChangedCity(player);
    // The local player's join fills the whole lobby below.
    if (!isLocalPlayer(player))
        showLobbyPlayer(player, LobbyPlace::Held);
    // onLobbyState() fills in all listed players, so those who joined earlier appear even if their
    // own updates came before the lobby was shown.
    if (isLocalPlayer(player) && m_lobby.getMovie()) {
        m_lobby.show();
        onLobbyState();
        m_lobbyMusic.stop();
        startSound("/global/music/LobbyMusic", m_lobbyMusic);
        m_players->showDeadCities();
    }
    addStatusMessage(player, player.isBot() ? ChatPanel::Status::BotJoined : ChatPanel::Status::Joined);
    // This only ever switches the button on; switching it off is left to updateClient().
    if (canStart() && !isTutorial())
        m_lobby.activateStartButton(true);
}

void BaseGameModeClient::onPlayerLeft(Player& player, PlayerDeparture departure)
{
    m_players->forget(player);
    if (Globe* const globe = getGlobe())
        globe->removeCity(player);
    if (isLocalPlayer(player))
        resetMusic();
    m_lobby.setPlayerReady(islandIndexOf(player), false);
    showLobbyPlayer(player, LobbyPlace::Open);
    // A departure that is neither a lost connection nor a kick is reported as Left.
    addStatusMessage(player, departure == PlayerDeparture::ConnectionLost ? ChatPanel::Status::ConnectionLost
                             : departure == PlayerDeparture::Kicked       ? ChatPanel::Status::Kicked
                                                                          : ChatPanel::Status::Left);
    // The button is judged in the next step rather than here, while the client is still announcing
    // the departure.
    m_checkStartButton = true;
}

void BaseGameModeClient::onPlayerChangedCity(Player& player)
{
    Globe* const globe = getGlobe();
    if (globe == nullptr)
        return;
    globe->addCity(player);
    City* const city = globe->getCityOfPlayer(player.getId());
    // Another player counts as late when he is in the lobby while the local player is in the round
    // or already has a record from it. updateClient() takes such marks back through
    // clearLateInRound().
    if (city && !isLocalPlayer(player)
        && (localPlayerHas(PLAYER_STATE_IN_ROUND) || localPlayerHas(PLAYER_STATE_ROUND_RECORD))
        && (player.getStateFlags() & PLAYER_STATE_IN_LOBBY) != 0)
        city->setLatePlayer();
}

void BaseGameModeClient::onPlayerKilled(Player& player)
{
    // The board, the view and the controller are the local player's alone, so another player's
    // death leaves them as they are.
    if (!isLocalPlayer(player))
        return;
    resetPuzzle();
}

// The lobby's row of the player's island shows his name, or the place as open once he left.
void BaseGameModeClient::showLobbyPlayer(const Player& player, LobbyPlace place)
{
    m_lobby.showPlayer(islandIndexOf(player),
                       place == LobbyPlace::Held ? stripMarkup(player.getName()) : std::wstring());
}

void BaseGameModeClient::updatePlayerReady(Player& player, bool ready)
{
    m_lobby.setPlayerReady(islandIndexOf(player), ready);
}

void BaseGameModeClient::addStatusMessage(const Player& player, ChatPanel::Status status) const
{
    m_chat.addStatus(stripMarkup(player.getName()), status);
}

void BaseGameModeClient::onLobbyState()
{
    if (!m_lobby.getMovie())
        return;
    // Everything the lobby shows is sent again after the restart: locations, names, host, active
    // city, ready marks, mode and start button. State added to the lobby later has to be sent here
    // too, or it is missing whenever the lobby reopens.
    m_lobby.restart();
    for (const std::int32_t location : m_locations)
        m_lobby.addLocation(location);
    if (GameClient* const client = getClient())
        for (std::size_t i = 0; i < client->getNumPlayers(); ++i)
            showLobbyPlayer(*client->getPlayerAt(i), LobbyPlace::Held);
    if (const Player* const local = getLocalPlayer()) {
        m_lobby.setHost(local->isHost());
        // Comes after the locations were added, so that the active one is in the list.
        m_lobby.setActiveLocation(local->getCity());
    }
    if (GameClient* const client = getClient())
        for (std::size_t i = 0; i < client->getNumPlayers(); ++i) {
            const Player& player = *client->getPlayerAt(i);
            m_lobby.setPlayerReady(islandIndexOf(player), player.isReady());
        }
    m_lobby.setGameMode(static_cast<std::int32_t>(getGameModeType()), isSinglePlayerGame());
    // Sets the button both ways, unlike onPlayerJoined(), which can only turn it on.
    m_lobby.activateStartButton(canStart() && !isTutorial());
}

// ---- messages and movie commands ----

void BaseGameModeClient::onGuiCommand(GUI* movie, const std::string& command, const std::string& argument)
{
    m_movieCommands->onCommand(movie, command, argument);
}

void BaseGameModeClient::onChatMessage(const ChatMessagePayload& chat)
{
    // Whatever the host relayed, the row shows one line of at most the field's length.
    const std::wstring text = cleanChatLine(stripMarkup(chat.text));
    GameClient* const client = getClient();
    // The name shown is the one the client holds for the sender's id, not one taken from the
    // message. A line from an id the client does not know is dropped.
    const Player* const sender = client ? client->getPlayerById(chat.sender) : nullptr;
    if (text.empty() || sender == nullptr)
        return;
    m_chat.addChatLine(stripMarkup(sender->getName()), text);
}

void BaseGameModeClient::onSpectateStateUpdate(const SpectateStateUpdatePayload& update)
{
    const Player* const local = getLocalPlayer();
    // With no local player known, he counts as not being the host.
    m_spectate->onStateUpdate(
        update, {.singlePlayerGame = isSinglePlayerGame(), .host = local != nullptr && local->isHost()});
}

// ---- the step ----

bool BaseGameModeClient::updateClient(float dt)
{
    // Set by onPlayerLeft(). It can only turn the button off, as a departure may leave too few
    // players to start.
    if (m_checkStartButton) {
        m_checkStartButton = false;
        if (!canStart() && !isTutorial())
            m_lobby.activateStartButton(false);
    }
    tellCursorMenuVisible(isMenuVisible());
    updateAddBotOption();
    // A single-player game takes nobody else: it is full with the players it holds.
    if (GameClient* const client = getClient())
        m_lobby.showClosedPlaces(m_players->closedPlaces(
            isSinglePlayerGame() ? static_cast<std::int32_t>(client->getNumPlayers()) : client->getMaxNumPlayers()));
    // Updated before the pause is read, so a menu closed in this step also ends the pause in this
    // step.
    if (m_pauseMenu)
        m_pauseMenu->update(dt);
    const bool paused = isPauseMenuOpen();
    // onPauseChanged() runs only when the state flips, not in each paused step.
    if (paused != m_lastPaused) {
        m_lastPaused = paused;
        onPauseChanged(paused);
    }
    // Stands before the early return, so the quick menu still follows the pause menu while the
    // game is paused.
    updateSpectateQuickmenu();
    // A paused step returns false whatever m_leave holds, so leaving is reported by the first step
    // that is not paused.
    if (paused)
        return false;
    GameMode::update(dt);
    updateRoundCountdown(dt);
    m_players->clearLateInRound();
    // The controller acts first, then the model, then the view, so a move made in this step is
    // also shown in it.
    updatePuzzleController(dt);
    m_puzzleModel->update(dt);
    m_puzzleView->update(dt);
    updateWinLoseMusic(dt);
    updateCamera(dt);
    return m_leave;
}

void BaseGameModeClient::updateAddBotOption()
{
    const Player* const local = getLocalPlayer();
    GameClient* const client = getClient();
    if (!m_pauseMenu || local == nullptr || !local->isHost() || client == nullptr)
        return;
    const auto players = static_cast<std::int32_t>(client->getNumPlayers());
    // In a single-player game updateClient() shows the remaining places as closed, yet the host
    // may add bots up to 4 players: with 3 the option is on, as 3 < 4, and with 4 it is off.
    const std::int32_t limit = isSinglePlayerGame() ? 4 : client->getMaxNumPlayers();
    m_pauseMenu->setAddAIEnabled(players < limit);
}

void BaseGameModeClient::updateSpectateQuickmenu()
{
    if (m_pauseMenu)
        m_spectate->updateQuickmenu(*m_pauseMenu, m_lobby, {.singlePlayerGame = isSinglePlayerGame()});
}

void BaseGameModeClient::updatePuzzleController(float dt)
{
    const Player* const local = getLocalPlayer();
    // The controller rests unless a round is running and the local player is in it; a spectator's
    // controller is not even updated.
    if (!isRoundRunning() || m_controller == nullptr || local == nullptr
        || (local->getStateFlags() & PLAYER_STATE_IN_ROUND) == 0)
        return;
    const std::uint8_t axis = local->getBoardLockAxis();
    // There are three outcomes: no lock and input allowed enables the controller; a locked axis
    // disables it and hides its cursor; input merely switched off disables it but leaves the
    // cursor visible. The controller is updated in all three.
    if (axis == LOCK_AXIS_NONE && isPuzzleInputEnabled())
        m_controller->enableInput();
    else
        m_controller->disableInput(axis != LOCK_AXIS_NONE ? PuzzleController::Cursor::Hidden
                                                          : PuzzleController::Cursor::Shown);
    m_controller->update(dt);
}

void BaseGameModeClient::updateWinLoseMusic(float dt)
{
    // A negative timer means that nothing is pending. The -1 set below makes the music and the
    // slide happen once per timer start.
    if (m_winLoseMusicTimer < 0.0f)
        return;
    m_winLoseMusicTimer += dt;
    if (m_winLoseMusicTimer < WIN_LOSE_MUSIC_DELAY)
        return;
    PlayerRecord record;
    const Player* const local = getLocalPlayer();
    // The record is read only after getPlayerRecord() succeeded. A missing local player, missing
    // stats or a missing record all count as not having won, so the losing music plays.
    const bool won = local && getStats() && getStats()->getPlayerRecord(local->getId(), record) && record.place == 1;
    if (m_winLoseMusicWanted) {
        m_winLoseMusic.stop();
        startSound(won ? "global/music/Win" : "/global/music/Lose", m_winLoseMusic);
    }
    m_winLoseMusicTimer = -1.0f;
    // The slide starts even when m_winLoseMusicWanted is false and no music is played.
    startCameraGameRoundOverSlide();
}

void BaseGameModeClient::preTick()
{
    for (const auto& system : m_clientSystems)
        system->preTick();
    m_puzzleView->preUpdate();
}

void BaseGameModeClient::render(float alpha, float elapsed)
{
    for (const auto& system : m_clientSystems)
        system->render(alpha, elapsed);
    // While paused the model does not step, so the view gets an alpha of 0; a fraction that kept
    // changing from frame to frame would make the still board jitter.
    m_puzzleView->render(elapsed, isPauseMenuOpen() ? 0.0f : alpha);
}

void BaseGameModeClient::renderHud(float elapsed) const { m_hud.draw(elapsed, getHudCover()); }

// updateClient() skips its steps while paused, but drawing goes on with elapsed time, so the
// movies, the systems and the cities have to be told to stand still.
void BaseGameModeClient::onPauseChanged(bool paused)
{
    m_countdown->setFrozen(paused);
    m_puzzleView->setHudFrozen(paused);
    onFreezeSystems(paused);
    m_players->forEachCity([paused](City& city) { city.setPaused(paused); });
}

HudTable::Cover BaseGameModeClient::getHudCover() const
{
    return {.pauseMenuOpen = m_pauseMenu && m_pauseMenu->isOpen(), .lobbyShown = m_lobby.isVisible()};
}

bool BaseGameModeClient::isHudCovered() const
{
    const HudTable::Cover cover = getHudCover();
    return cover.pauseMenuOpen || cover.lobbyShown;
}

bool BaseGameModeClient::isMenuVisible() const
{
    const UserSettings* const settings = m_context->m_userSettings;
    // Without user settings the mouse counts as enabled. The cursor is hidden only when the mouse
    // is disabled and neither the lobby nor the pause menu is open.
    const bool mouseControl = settings == nullptr || !settings->m_mouseControllerDisabled;
    return mouseControl || m_lobby.isVisible() || (m_pauseMenu && m_pauseMenu->isOpen());
}

// ---- the camera ----

void BaseGameModeClient::startCameraGameRoundOverSlide()
{
    m_camera.startRoundOverSlide();
    // Clears a pending return, so that the end of this slide does not open the lobby.
    m_returnToLobby = false;
    hideCityHuds();
    m_puzzleView->fadeInResourceBar(0.5f);
}

void BaseGameModeClient::startCameraRoundStartSlide()
{
    // There is a way back to slide only from the round-over view; from anywhere else the call
    // leaves the camera and the city HUDs alone.
    if (!m_camera.isAtRoundOverView())
        return;
    Globe* const globe = getGlobe();
    m_camera.startRoundStartSlide(globe ? globe->getPosition().z : -1.0f);
    hideCityHuds();
}

void BaseGameModeClient::startCameraSuddenDeathSlide()
{
    m_camera.jumpToOverview();
    m_returnToLobby = false;
    // The jump is applied at once, because updateCamera() returns early when no slide is running
    // and would not pass the new view on.
    m_camera.applyView(m_context->m_viewMatrix);
}

void BaseGameModeClient::clearSlideMarks()
{
    m_camera.clearSlideMarks();
    m_returnToLobby = false;
}

void BaseGameModeClient::updateCamera(float dt)
{
    if (!m_camera.isSliding())
        return;
    if (m_camera.advance(dt) == RoundCamera::Step::SlideFinished) {
        // Must run before clearSlideMarks(), which wipes the m_returnToLobby mark it reads.
        onCameraSlideFinished();
        clearSlideMarks();
    }
    // Applied after the finishing step too, so the camera comes to rest exactly at the slide's
    // end.
    m_camera.applyView(m_context->m_viewMatrix);
}

void BaseGameModeClient::onCameraSlideFinished()
{
    // Both slides hide the city HUDs when they start. They return only after a slide that ends
    // away from the round-over view.
    if (!m_camera.isAtRoundOverView())
        showCityHuds();
    if (!m_returnToLobby)
        return;
    m_returnToLobby = false;
    if (!m_lobby.getMovie())
        return;
    // Shown first and then filled, in the same order as when the local player joins.
    m_lobby.show();
    onLobbyState();
    m_lobbyMusic.stop();
    startSound("/global/music/LobbyMusic", m_lobbyMusic);
}

} // namespace qv
