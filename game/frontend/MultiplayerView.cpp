/*
 * Runs the multiplayer menus: the menu itself, the host-game screen, the server list and
 * auto-match, each a movie whose commands arrive at a handler here. The session finder's signals
 * feed the server list's rows and push auto-match forward, while update() drives the finder, the
 * ping wait and the attempts to join. A join or a hosted game leaves through a signal; only after
 * it has been emitted does the view connect to the context's game client, whose accepted or failed
 * answer then closes the joining popup or moves auto-match on. The auto-match state decides how
 * the finder's and the client's signals are taken, so it has to be right before anything that may
 * raise one.
 */
#include "game/frontend/MultiplayerView.h"

#include "engine/core/ConfigFile.h"
#include "engine/core/Exception.h"
#include "engine/core/Log.h"
#include "engine/core/StringUtil.h"
#include "engine/core/TextConversion.h"
#include "engine/gui/GUI.h"
#include "engine/gui/GUISystem.h"
#include "engine/session/SessionFinder.h"
#include "game/client/core/GameClient.h"
#include "game/context/GameContext.h"
#include "game/frontend/HostedGameName.h"
#include "game/frontend/MenuText.h"
#include "game/frontend/MenuView.h"
#include "game/frontend/PopupNumber.h"
#include "game/frontend/Version.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/PlayerProfileFiles.h"
#include "game/ui/PopupSystem.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <string_view>

// POSIX leaves the declaration of environ to the program that uses it; posix_spawnp() needs it to
// give the child this process's environment.
extern char** environ;

namespace qv {

using tamsic::network::NetworkAddress;
using tamsic::network::UNASSIGNED_NETWORK_ADDRESS;
using tamsic::session::SessionFinder;
using tamsic::session::SessionInfo;
using tamsic::util::log;
using tamsic::util::LogLevel;

namespace {

const char* const HOST_GAME_MOVIE = "data/gui/GameCreationMultiPlayer.gfx";
const char* const MENU_MOVIE = "data/gui/MultiPlayerOptions.gfx";
const char* const SERVER_LIST_MOVIE = "data/gui/ServerList.gfx";
const char* const AUTO_MATCH_MOVIE = "data/gui/AutoMatchMenu.gfx";
// The ten values of one row, in the order sendRow() passes them: host, port, name, game mode,
// players, most players, modifiers, signal bars, and the mode's current and greatest value. The
// format and that call have to change together.
const char* const ROW_FORMAT = "%s,%d,%ls,%d,%d,%d,%d,%d,%f,%f";
// The numbered settings read are 0 up to one below this: MasterServerAddress0 to
// MasterServerAddress3, each with its port.
constexpr std::int32_t MASTER_SERVER_SLOTS = 4;
constexpr std::int32_t MAX_PORT = 65535;

} // namespace

// Turns the client's failure number into the popup that explains it. A number without a case of
// its own, such as 5, gets the general "cannot join" popup; 0 never comes here from
// onJoinFailed(), which shows no popup for it.
int MultiplayerView::popupOfJoinFailure(std::int32_t reason)
{
    switch (reason) {
    case 2:
        return POPUP_GAME_FULL;
    case 3:
        return POPUP_NOT_ACCEPTING;
    case 4:
        return POPUP_WRONG_PASSWORD;
    case 6:
        return POPUP_PUNCHTHROUGH_FAILED;
    case 7:
        return POPUP_WRONG_VERSION;
    default:
        return POPUP_CANNOT_JOIN;
    }
}

namespace {

// Rows come from anyone on the network: a property that is not a finite number reads as 0.
float floatProperty(const SessionInfo& session, const std::string& key)
{
    const auto found = session.properties.find(key);
    if (found == session.properties.end())
        return 0.0f;
    return tamsic::util::readFiniteFloat(found->second).value_or(0.0f);
}

bool isWebAddress(const std::string& address)
{
    const std::string_view text(address);
    return (text.starts_with("http://") && text.size() > 7) || (text.starts_with("https://") && text.size() > 8);
}

// Hands the address to the desktop's opener as one argument; no shell ever reads it.
bool openInBrowser(const std::string& address)
{
    // Local copies, because argv takes pointers to writable characters and the address is const.
    std::string program = "xdg-open";
    std::string argument = address;
    char* const argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    // posix_spawnp() looks the program up in PATH and returns an error number rather than setting
    // errno, so anything but 0 is a failure. A true result from this function says that the opener
    // was started, not that it showed the page.
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    ::waitpid(child, &status, WNOHANG);
    return true;
}

} // namespace

// Loads the movies, makes the finder, connects to it and only then reads the settings, which are
// handed to the finder and so need it to exist. A movie or a finder that cannot be made ends
// construction with an exception.
MultiplayerView::MultiplayerView(GameContext& context, MenuView& menu)
    : m_menu(&menu), m_context(&context), m_openAddress(openInBrowser)
{
    if (!loadGUIs())
        throw tamsic::util::Exception("MultiplayerView::MultiplayerView() - Unable to load guis, see log for errors!");
    try {
        m_sessionFinder = std::make_shared<tamsic::session::SessionFinder>(NETWORK_VERSION);
    } catch (const std::exception&) {
        // The cause is replaced by one exception type, so that whoever makes the menus has a
        // single type to catch.
        throw tamsic::util::Exception("MenuView::MenuView() - Unable to create sessionFinder");
    }
    tamsic::session::SessionFinder& finder = *m_sessionFinder;
    // The finder's "cleared" signal is taken as the master server's failure; what follows from it
    // depends on the auto-match state.
    m_finderConnections.push_back(finder.publicSessionsCleared.connect([this] { onMasterServerFailed(); }));
    m_finderConnections.push_back(
        finder.publicSessionsUpdated.connect([this](const auto&) { onGotNewPublicSessionList(); }));
    // Found and updated sessions share one handler, since showGameRow() itself decides between a
    // new row and a change to an old one.
    m_finderConnections.push_back(finder.sessionFound.connect(this, &MultiplayerView::showGameRow));
    m_finderConnections.push_back(finder.sessionLost.connect(this, &MultiplayerView::greyOutLostGameRow));
    m_finderConnections.push_back(finder.sessionUpdated.connect(this, &MultiplayerView::showGameRow));
    readSettings();
    m_autoMatchState = AutoMatchState::Idle;
}

// The connected slots hold a pointer to this view, so the connections are dropped first, while the
// members those slots use still exist.
MultiplayerView::~MultiplayerView()
{
    m_clientConnections.clear();
    m_finderConnections.clear();
    m_movieConnections.clear();
}

// Loads one movie over the whole screen, paused and hidden, and connects its commands to the
// handler. Without a GUI system, or when the load fails, it logs the path and returns null, which
// loadGUIs() passes on as a failure.
std::shared_ptr<tamsic::gui::GUI> MultiplayerView::loadMovie(const std::string& path,
    void (MultiplayerView::*handler)(tamsic::gui::GUI*, const std::string&, const std::string&))
{
    std::shared_ptr<tamsic::gui::GUI> movie;
    if (m_context->m_guiSystem != nullptr)
        movie = m_context->m_guiSystem->loadGUI(path, tamsic::gui::AspectMode::Stretch);
    if (!movie) {
        log(LogLevel::Error, "MultiplayerView::loadGUIs() - Unable to load gui: ", path);
        return nullptr;
    }
    movie->setSize(1.0f, 1.0f);
    movie->pause();
    movie->hide(tamsic::gui::HiddenMovie::Stops);
    m_movieConnections.push_back(movie->commandSignal.connect(this, handler));
    return movie;
}

// Stops at the first movie that fails. The rest of the class uses the four movies without a null
// check, which holds because the constructor throws when this returns false.
bool MultiplayerView::loadGUIs()
{
    m_hostGameMovie = loadMovie(HOST_GAME_MOVIE, &MultiplayerView::onHostMPMenuCommand);
    if (!m_hostGameMovie)
        return false;
    m_hostGameMovie->blockCharacters("<>$");
    m_menuMovie = loadMovie(MENU_MOVIE, &MultiplayerView::onMenuCommand);
    if (!m_menuMovie)
        return false;
    m_serverListMovie = loadMovie(SERVER_LIST_MOVIE, &MultiplayerView::onServerListCommand);
    if (!m_serverListMovie)
        return false;
    m_autoMatchMovie = loadMovie(AUTO_MATCH_MOVIE, &MultiplayerView::onAutoMatchCommand);
    return m_autoMatchMovie != nullptr;
}

void MultiplayerView::readSettings()
{
    const tamsic::util::ConfigFile* rules = m_context->m_gameRules;
    // Stands in when the context has no game rules, so that each setting falls to its default. It
    // must live as long as rules may point to it, which is to the end of this method.
    const tamsic::util::ConfigFile empty;
    if (rules == nullptr)
        rules = &empty;
    // A slot without an address is skipped and does not end the loop: with only slots 0 and 2
    // filled, the list holds two servers. An empty list matters later, as startAutoMatch() then
    // has no server to wait for.
    for (std::int32_t i = 0; i < MASTER_SERVER_SLOTS; ++i) {
        const std::string number = std::to_string(i);
        const std::string address = rules->getValue("MasterServerAddress" + number, "");
        const std::int32_t port = rules->getValue<std::int32_t>("MasterServerPort" + number, 0);
        if (!address.empty())
            m_masterServers.emplace_back(address, port);
    }
    m_punchthroughPort = readPunchthroughPort(*rules);
    m_sessionFinder->setLanPort(readLanServerPort(*rules));
    m_sessionFinder->setMasterServers(m_masterServers);
    m_sessionFinder->setLanSearchDelay(rules->getValue<float>("LanSearchDelay", 3.0f));
    m_sessionFinder->setMasterServerSearchDelay(rules->getValue<float>("MasterServerSearchDelay", 10.0f));
    m_sessionFinder->createMasterServerClient();
}

// Besides running the finder, this offers a newer build once and steps auto-match. The two state
// checks at the end are separate ifs, so the first candidate is tried in the same update in which
// the ping wait ends.
void MultiplayerView::update(float dt)
{
    m_sessionFinder->update(dt);
    const auto buildVersion = static_cast<std::uint32_t>(m_sessionFinder->getBuildVersion());
    if (!m_patchOfferShown && buildVersion != 0 && isNewerBuildVersion(buildVersion) && m_context->m_popupSystem) {
        // Set before the popup goes up, so later updates do not offer it again. Without a popup
        // system the flag stays false and the offer remains open.
        m_patchOfferShown = true;
        m_context->m_popupSystem->show(POPUP_NEWER_VERSION, [this](PopupSystem::Response response) {
            onPatchOfferAnswer(static_cast<std::int32_t>(response));
        });
    }
    if (m_autoMatchState == AutoMatchState::WaitingForPings) {
        m_autoMatchTimer.update(dt);
        if (m_autoMatchTimer.isFinished()) {
            // Set before the candidates are gathered: getAutoMatchSessions() puts the state back
            // to Idle when it finds none, and setting TryNext after it would overwrite that and
            // run tryNextCandidate() on an ended search.
            m_autoMatchState = AutoMatchState::TryNext;
            m_sessionFinder->searchLan(SessionFinder::Search::Stop);
            getAutoMatchSessions();
            log(LogLevel::Debug, "MultiplayerView::update: Starting to try games");
        }
    }
    if (m_autoMatchState == AutoMatchState::TryNext)
        tryNextCandidate();
}

void MultiplayerView::render(float alpha)
{
    // The auto-match movie comes last because the menu's movie is still shown beneath it during a
    // search; startAutoMatch() only turns that one's input off.
    for (const auto& movie : {m_hostGameMovie, m_menuMovie, m_serverListMovie, m_autoMatchMovie})
        movie->render(alpha, nullptr, tamsic::gui::ViewportFlags::Clear, tamsic::gui::RenderTiming::Queued);
}

void MultiplayerView::hide()
{
    for (const auto& movie : {m_hostGameMovie, m_menuMovie, m_serverListMovie, m_autoMatchMovie})
        movie->hide(tamsic::gui::HiddenMovie::Stops);
    m_sessionFinder->clearSessions();
    stopSearches();
}

void MultiplayerView::stopSearches()
{
    m_sessionFinder->searchLan(SessionFinder::Search::Stop);
    m_sessionFinder->searchPublic(SessionFinder::Search::Stop);
}

void MultiplayerView::showMultiplayerMenu()
{
    m_menuMovie->restart();
    m_menuMovie->show();
}

void MultiplayerView::showHostGameScreen()
{
    // The restart comes first, so that the name is set on the movie as it starts anew. Without a
    // selected profile no name is sent.
    m_hostGameMovie->restart();
    if (const std::shared_ptr<PlayerProfile> profile = m_menu->getSelectedProfile())
        m_hostGameMovie->invokeMethod("SetServerName", "%ls", hostedGameName(*profile, *m_context));
    m_hostGameMovie->show();
}

void MultiplayerView::showServerList()
{
    m_serverListMovie->restart();
    // The restarted movie has no rows, so the record of rows is emptied with it; a game left in it
    // would get "UpdateGame" for a row that is not there.
    m_listedRows.clear();
    m_serverListMovie->show();
    // A player back from a game he joined from the LAN list finds that list again.
    if (!m_showInternetGames)
        m_serverListMovie->invokeMethod("ShowLanGames", "");
    m_sessionFinder->clearSessions();
    // Both searches run whichever list is on show, so ToggleOnlineOffline can switch to the other
    // list's games without starting a search.
    m_sessionFinder->searchLan(SessionFinder::Search::Start);
    m_sessionFinder->searchPublic(SessionFinder::Search::Start);
}

// Grades a ping into bars, each bound belonging to the better grade: 50 gives 5 bars, 51 gives 4,
// 120 gives 3, 400 gives 2, and 10001 gives 0.
std::int32_t MultiplayerView::pingToSignalBars(std::int32_t ping)
{
    const auto unsignedPing = static_cast<std::uint32_t>(ping);
    if (ping < 0 || unsignedPing <= 50)
        return 5;
    if (unsignedPing <= 100)
        return 4;
    if (unsignedPing <= 150)
        return 3;
    if (unsignedPing <= 400)
        return 2;
    if (unsignedPing <= 10000)
        return 1;
    return 0;
}

// Orders auto-match candidates: LAN games before public ones, then more players, then more places,
// then the lower ping. A LAN game with 1 player thus goes ahead of a public one with 7, whatever
// their pings. Two games equal in all four give false both ways, as std::stable_sort requires.
bool MultiplayerView::isBetterCandidate(const SessionInfo& a, const SessionInfo& b)
{
    if (a.isPublic != b.isPublic)
        return !a.isPublic;
    if (a.numPlayers != b.numPlayers)
        return a.numPlayers > b.numPlayers;
    if (a.maxNumPlayers != b.maxNumPlayers)
        return a.maxNumPlayers > b.maxNumPlayers;
    // Unsigned, so an unknown ping (-1) comes last.
    return static_cast<std::uint32_t>(a.ping) < static_cast<std::uint32_t>(b.ping);
}

// Listens to the client the context holds now. The earlier connections go first, so a second join
// does not have its answer handled twice; with no client, nothing stays connected.
void MultiplayerView::connectToGameClient()
{
    m_clientConnections.clear();
    if (!m_context->m_gameClient)
        return;
    GameClient& client = *m_context->m_gameClient;
    m_clientConnections.push_back(client.joinAccepted.connect([this](const auto&) { onJoinAccepted(); }));
    m_clientConnections.push_back(client.joinFailed.connect(this, &MultiplayerView::onJoinFailed));
}

void MultiplayerView::onMenuCommand(tamsic::gui::GUI*, const std::string& command, const std::string&)
{
    if (command == "Back") {
        m_sessionFinder->clearSessions();
        stopSearches();
        m_menuMovie->hide(tamsic::gui::HiddenMovie::Stops);
        m_menu->showMainMenu();
    } else if (command == "AutoMatch") {
        // The screen recorded here is the one MenuView brings back after a game, so a player who
        // leaves an auto-matched game returns to the multiplayer menu and not to a server list.
        m_menu->setScreen(MenuView::Screen::MultiplayerMenu);
        startAutoMatch();
    } else if (command == "JoinGame") {
        m_menu->setScreen(MenuView::Screen::ServerList);
        // Entering from the menu starts on the Internet list. showServerList() does not set this
        // itself, so a return from a game can keep the LAN list.
        m_showInternetGames = true;
        m_menuMovie->hide(tamsic::gui::HiddenMovie::Stops);
        showServerList();
    } else if (command == "CreateGame") {
        m_menuMovie->hide(tamsic::gui::HiddenMovie::Stops);
        m_menu->setScreen(MenuView::Screen::MultiplayerHost);
        showHostGameScreen();
    }
}

// The table is built on the first call and shared by all views, so its handlers capture nothing
// and get the view as an argument. A port outside 1 to 65535 is refused before joinFromList()
// runs, and the music plays on.
const ScreenCommands<MultiplayerView>& MultiplayerView::serverListCommands()
{
    using Field = CommandArguments::Field;
    using Call = ScreenCommands<MultiplayerView>::Call;
    // A row's address, host and port; one the list cannot join is told in a popup.
    static const ScreenCommands<MultiplayerView> commands(
        "MultiplayerView",
        {{.name = "JoinGame",
          .fields = {Field::text(), Field::whole(1, MAX_PORT)},
          .handler = [](MultiplayerView& view, const Call& call) {
              view.joinFromList(NetworkAddress(call.values.text(0), call.values.whole(1)));
          },
          .refused = [](MultiplayerView& view, const Call&) { view.showPopup(POPUP_CANNOT_JOIN); }}});
    return commands;
}

// Only the flag is read from the argument; whatever follows it is accepted and left unused, and
// hostGame() fills in the setup.
const ScreenCommands<MultiplayerView>& MultiplayerView::hostGameCommands()
{
    using Field = CommandArguments::Field;
    using Call = ScreenCommands<MultiplayerView>::Call;
    // The first field says whether the game stays on the LAN; the rules give the rest.
    static const ScreenCommands<MultiplayerView> commands(
        "MultiplayerView",
        {{.name = "HostGame",
          .fields = {Field::flag(), Field::restIfAny()},
          .handler = [](MultiplayerView& view, const Call& call) { view.hostGame(call.values.flag(0)); },
          .refusal = CommandArguments::Refusal::error(
              "MenuView::onHostMPMenuCommand() - Unable to host game, invalid parameters: ")}});
    return commands;
}

// The table takes the commands with arguments first; those left are compared by name, and an
// unknown one does nothing.
void MultiplayerView::onServerListCommand(tamsic::gui::GUI* gui, const std::string& command, const std::string& argument)
{
    if (serverListCommands().run(*this, gui, command, argument))
        return;
    if (command == "Back") {
        m_serverListMovie->hide(tamsic::gui::HiddenMovie::Stops);
        showMultiplayerMenu();
        stopSearches();
    } else if (command == "ToggleOnlineOffline") {
        m_showInternetGames = !m_showInternetGames;
        refreshServerList();
    } else if (command == "RefreshServerList") {
        // Rebuilds the rows from the sessions the finder already holds; it starts no new search.
        refreshServerList();
    }
}

void MultiplayerView::showPopup(int popup)
{
    if (m_context->m_popupSystem)
        m_context->m_popupSystem->show(popup, {});
}

// Joins the game of a chosen row. The popup goes up before the signal, so its number is already
// known to closeJoinPopup() when the client's answer arrives.
void MultiplayerView::joinFromList(const NetworkAddress& address)
{
    m_menu->stopMusic();
    if (PopupSystem* const popups = m_context->m_popupSystem.get()) {
        closeJoinPopup();
        m_joinPopup = popups->show(POPUP_JOINING, [this](PopupSystem::Response response) {
            onJoinPopupAnswer(static_cast<std::int32_t>(response));
        });
    }
    // The list on show tells the kind of game, since isListed() lets only games of that kind into
    // it: an Internet game gets the facilitator, a LAN game is joined without one.
    const NetworkAddress facilitator =
        m_showInternetGames ? punchthroughFacilitator(m_sessionFinder->getFacilitatorAddress()) : UNASSIGNED_NETWORK_ADDRESS;
    m_joinGame.emit(address, facilitator);
    // Comes after the signal, so that the connections are made to the client the context holds
    // once the join has been handled.
    connectToGameClient();
}

// The master server that answered, at its punch-through port; none before one answered, so that a
// join never dials the "no address" host.
NetworkAddress MultiplayerView::punchthroughFacilitator(const NetworkAddress& masterServer) const
{
    if (masterServer == UNASSIGNED_NETWORK_ADDRESS)
        return UNASSIGNED_NETWORK_ADDRESS;
    // Only the port changes: a master server at host H and port 1000, with the punch-through port
    // set to 2000, gives H and 2000.
    return NetworkAddress(masterServer.host, m_punchthroughPort);
}

void MultiplayerView::onJoinPopupAnswer(std::int32_t response)
{
    // The answered popup's number is forgotten, so that a later closeJoinPopup() does not dismiss
    // it again.
    m_joinPopup = -1;
    if (response == static_cast<std::int32_t>(PopupSystem::Response::Cancel))
        m_menu->m_menuRequested.emit();
}

// -1 stands for no joining popup. Calling this with none open is harmless, and joinFromList()
// relies on that to clear an earlier popup before it shows a new one.
void MultiplayerView::closeJoinPopup()
{
    if (m_joinPopup != -1 && m_context->m_popupSystem)
        m_context->m_popupSystem->dismiss(m_joinPopup);
    m_joinPopup = -1;
}

void MultiplayerView::refreshServerList()
{
    clearRows();
    const auto& sessions =
        m_showInternetGames ? m_sessionFinder->getPublicSessions() : m_sessionFinder->getLanSessions();
    for (const SessionInfo& session : sessions)
        showGameRow(session);
}

// The movie's rows and the record of them have to be emptied together, as showGameRow() chooses
// between adding and updating by the record alone.
void MultiplayerView::clearRows()
{
    m_serverListMovie->invokeMethod("ClearServerList", "");
    m_listedRows.clear();
}

// A session belongs on the list when it takes players, is no single-player game and is of the kind
// on show. One that does not say whether it takes players counts as not taking them.
bool MultiplayerView::isListed(const SessionInfo& session) const
{
    return tamsic::util::getBoolParameter(session.properties, "acceptingJoinRequests", false)
           && !tamsic::util::getBoolParameter(session.properties, "isSinglePlayerGame", false)
           && session.isPublic == m_showInternetGames;
}

void MultiplayerView::sendRow(const std::string& method, const SessionInfo& session, std::int32_t bars)
{
    if (!isListed(session))
        return;
    using tamsic::session::getSessionProperty;
    // The host chose the name, so the characters the menus block are stripped before it goes into
    // the movie. A missing game mode or modifiers value is sent as 0.
    m_serverListMovie->invokeMethod(method, ROW_FORMAT, session.host, session.port,
        menutext::stripBlockedCharacters(session.name), getSessionProperty(session.properties, "gameMode", 0),
        session.numPlayers, session.maxNumPlayers, getSessionProperty(session.properties, "modifiers", 0), bars,
        floatProperty(session, "currentGameModeValue"), floatProperty(session, "maxGameModeValue"));
}

// A game gets its row the first time it may be listed, which need not be when it was found: a game
// found before it took players, or while the other list was shown, comes with a later update.
void MultiplayerView::showGameRow(const SessionInfo& session)
{
    if (!isListed(session))
        return;
    // emplace() reports true only for a host and port not yet recorded: the first call for a game
    // sends "AddGame", later ones "UpdateGame". The name plays no part, so a renamed game keeps
    // its row.
    const bool added = m_listedRows.emplace(session.host, session.port).second;
    sendRow(added ? "AddGame" : "UpdateGame", session, pingToSignalBars(session.ping));
}

void MultiplayerView::greyOutLostGameRow(const SessionInfo& session)
{
    // Only a game that already has a row is greyed out; another would have the movie update a row
    // it was never given. The record is kept, so if the game is found again its old row is
    // updated.
    if (m_listedRows.contains({session.host, session.port}))
        sendRow("UpdateGame", session, LOST_GAME_BARS);
}

void MultiplayerView::onHostMPMenuCommand(tamsic::gui::GUI* gui, const std::string& command,
                                          const std::string& argument)
{
    if (hostGameCommands().run(*this, gui, command, argument))
        return;
    if (command == "Back") {
        showMultiplayerMenu();
        m_hostGameMovie->hide(tamsic::gui::HiddenMovie::Stops);
    } else if (command == "SendServerName") {
        sendServerName(gui != nullptr ? *gui : *m_hostGameMovie);
    }
}

// Takes the typed game name into the selected profile. It does nothing without a profile or when
// the movie does not give the name.
void MultiplayerView::sendServerName(tamsic::gui::GUI& gui)
{
    const std::shared_ptr<PlayerProfile> profile = m_menu->getSelectedProfile();
    if (!profile)
        return;
    std::wstring typed;
    if (!gui.invokeMethodString("GetServerName", typed, ""))
        return;
    const std::wstring name = menutext::cleanTypedName(typed);
    // The cleaned name goes back to the movie before the check, so the player sees the very text
    // that is judged and kept.
    gui.invokeMethod("SetServerName", "%ls", name);
    const auto refuse = [&](int popup, const char* reason) {
        showPopup(popup);
        log(LogLevel::Error, "Cannot change server name: ", name, reason);
    };
    switch (checkPlayerName(name, GAME_NAME_MAX_LENGTH)) {
    case 0:
        gui.invokeMethod("ValidServerName", "");
        // The default kept as it stands stays the default, which follows the player's language.
        if (name == defaultGameName(profile->getName(), *m_context))
            profile->resetGameName();
        else
            profile->setGameName(name);
        // A failed save is only logged: the profile in memory already has the name, and the game
        // can still be hosted under it.
        if (!savePlayerProfile(*profile))
            log(LogLevel::Error, "Server name ", name, " is kept for this run only: the profile could not be saved");
        break;
    case 1:
        refuse(POPUP_GAME_NAME_TOO_SHORT, ". Name too short.");
        break;
    case 2:
        refuse(POPUP_GAME_NAME_TOO_LONG, ". Name too long.");
        break;
    case 5:
        refuse(POPUP_GAME_NAME_NO_LETTERS, ". No letters.");
        break;
    default:
        break;
    }
}

// A movie's mistake is no reason to end the program: a refused argument keeps the player on this
// screen, with its music.
void MultiplayerView::hostGame(bool lanOnly)
{
    m_menu->stopMusic();
    log(LogLevel::Trace, "MultiplayerView::onHostMPMenuCommand - modifiers=", 0);
    // Apart from the LAN choice the setup is fixed: Deathmatch, 4 players, 5 minutes. Modifiers
    // and bots keep the defaults of MultiplayerGameSetup, which are none.
    m_startMultiplayerGame.emit(
        {.type = GameModeType::Deathmatch, .maxPlayers = 4, .roundMinutes = 5, .isPublic = !lanOnly});
    connectToGameClient();
}

void MultiplayerView::onAutoMatchCommand(tamsic::gui::GUI*, const std::string& command, const std::string&)
{
    if (command == "Cancel")
        stopAutoMatching(AutoMatchEnd::NoGame);
}

// An auto-match join ends the search and returns early, because it put up no joining popup; only a
// join from the list has one to close.
void MultiplayerView::onJoinAccepted()
{
    if (m_autoMatchState == AutoMatchState::Joining) {
        stopAutoMatching(AutoMatchEnd::Joined);
        return;
    }
    closeJoinPopup();
}

void MultiplayerView::onJoinFailed(std::int32_t reason)
{
    if (m_autoMatchState == AutoMatchState::Joining) {
        // During auto-match a failed join brings no popup, whatever its reason. The next update()
        // tries the following candidate: with three of them, failures at 0, 1 and 2 leave the
        // index at 3, where tryNextCandidate() gives up.
        ++m_autoMatchIndex;
        m_autoMatchState = AutoMatchState::TryNext;
        return;
    }
    closeJoinPopup();
    log(LogLevel::Warning, "MultiplayerView::onJoinFailed: ", reason);
    // Reason 0 closes the joining popup and leaves it at that.
    if (reason != 0)
        showPopup(popupOfJoinFailure(reason));
}

void MultiplayerView::onPatchOfferAnswer(std::int32_t response)
{
    if (response != static_cast<std::int32_t>(PopupSystem::Response::Ok) || m_context->m_gameRules == nullptr)
        return;
    const std::string address = m_context->m_gameRules->getValue("DownloadPatchAddress", "");
    // The address comes from the settings and is handed to another program, so anything but a web
    // address, the empty default included, is logged and not opened.
    if (!isWebAddress(address)) {
        log(LogLevel::Warning, "MultiplayerView::onPatchOfferAnswer - not a web address: \"", address, "\"");
        return;
    }
    if (m_openAddress && !m_openAddress(address))
        log(LogLevel::Warning, "MultiplayerView::onPatchOfferAnswer - could not open: ", address);
}

void MultiplayerView::startAutoMatch()
{
    m_returnToMenu.emit(AfterGame::KeepMenuHidden);
    // Turns off the menu beneath the auto-match movie. stopAutoMatching() pops this again, so
    // every start needs its one stop, or the menu stays without input.
    m_menuMovie->pushInputEnabled(false);
    m_autoMatchMovie->restart();
    m_autoMatchMovie->show();
    m_autoMatchMovie->invokeMethod("SetAutoMatchStatus", "%d", 0);
    // Set before the searches start: onGotNewPublicSessionList() ignores a list that arrives in
    // any other state.
    m_autoMatchState = AutoMatchState::WaitingForList;
    m_masterServerFailed = false;
    m_sessionFinder->clearSessions();
    m_sessionFinder->searchPublic(SessionFinder::Search::Start);
    m_sessionFinder->searchLan(SessionFinder::Search::Start);
    // Without a master server no list will ever come: the LAN games are all there is to wait for.
    if (m_masterServers.empty())
        beginPingWait();
}

void MultiplayerView::onGotNewPublicSessionList()
{
    // The finder reports each new list, also while the server list is open. Only the first one
    // auto-match waits for counts; a later one would start the ping wait over.
    if (m_autoMatchState != AutoMatchState::WaitingForList)
        return;
    log(LogLevel::Debug, "MultiplayerView::onGotNewPublicSessionList: automatch got session list ");
    beginPingWait();
}

void MultiplayerView::onMasterServerFailed()
{
    // Outside auto-match the failure concerns the player only while he looks at the server list;
    // on other screens it passes without a popup.
    if (m_autoMatchState == AutoMatchState::Idle) {
        if (m_serverListMovie->isVisible())
            showPopup(POPUP_MASTER_SERVER_FAILED);
        return;
    }
    m_masterServerFailed = true;
    // Only the list's arrival moves the search on; a failure later on changes nothing else.
    if (m_autoMatchState == AutoMatchState::WaitingForList)
        beginPingWait();
}

// Begins the wait for pings, reached when the public list arrives, when the master server fails,
// or at once when none is set. The LAN search goes on through the wait and is stopped by update()
// at its end.
void MultiplayerView::beginPingWait()
{
    m_autoMatchMovie->invokeMethod("SetAutoMatchStatus", "%d", 1);
    m_autoMatchState = AutoMatchState::WaitingForPings;
    // Remembered here because the public search stops on the next line, while the joins that need
    // the address come only after the wait.
    m_facilitator = m_sessionFinder->getFacilitatorAddress();
    m_sessionFinder->searchPublic(SessionFinder::Search::Stop);
    m_autoMatchTimer.reset(AUTO_MATCH_PING_WAIT);
    m_autoMatchTimer.start();
    log(LogLevel::Debug, "MultiplayerView::onGotNewPublicSessionList: automatch waiting for ping");
}

// Copies the games worth trying from both lists and sorts them best first. The copies let the
// attempts go on over several updates, whatever the finder's own lists do meanwhile.
void MultiplayerView::getAutoMatchSessions()
{
    m_autoMatchMovie->invokeMethod("SetAutoMatchStatus", "%d", 2);
    m_autoMatchIndex = 0;
    const auto& publicSessions = m_sessionFinder->getPublicSessions();
    const auto& lanSessions = m_sessionFinder->getLanSessions();
    log(LogLevel::Debug, "MultiplayerView::getAutoMatchSessions: Got auto match sessons ",
        publicSessions.size() + lanSessions.size());
    m_autoMatchCandidates.clear();
    for (const auto* list : {&publicSessions, &lanSessions}) {
        for (const SessionInfo& session : *list) {
            if (!tamsic::util::getBoolParameter(session.properties, "acceptingJoinRequests", false)
                || tamsic::util::getBoolParameter(session.properties, "isSinglePlayerGame", false))
                continue;
            // A game with 8 of 8 places taken is left out, as the attempt would only cost time.
            if (session.numPlayers >= session.maxNumPlayers) {
                log(LogLevel::Debug, "MultiplayerView::getAutoMatchSessions: session ",
                    menutext::stripBlockedCharacters(session.name), " is full");
                continue;
            }
            m_autoMatchCandidates.push_back(session);
        }
    }
    // The order the lists were read in, public before LAN, shows only between equals, since the
    // comparison puts LAN games first.
    std::stable_sort(m_autoMatchCandidates.begin(), m_autoMatchCandidates.end(), isBetterCandidate);
    log(LogLevel::Debug, "MultiplayerView::getAutoMatchSessions: sessions in list: ", m_autoMatchCandidates.size());
    for (std::size_t i = 0; i < m_autoMatchCandidates.size(); ++i)
        log(LogLevel::Debug, i, " ", menutext::stripBlockedCharacters(m_autoMatchCandidates[i].name), "  players:",
            m_autoMatchCandidates[i].numPlayers, "  ping:", m_autoMatchCandidates[i].ping);
    if (m_autoMatchCandidates.empty()) {
        // Puts the state back to Idle, so the check that follows in update() tries nothing.
        stopAutoMatching(AutoMatchEnd::NoGame);
        showPopup(POPUP_NOTHING_FOUND);
    }
}

// Makes one attempt per call and then waits in Joining for the client's answer. Past the last
// candidate it ends the search, and the popup tells a failed master server apart from games that
// could not be joined.
void MultiplayerView::tryNextCandidate()
{
    const auto count = static_cast<std::int32_t>(m_autoMatchCandidates.size());
    if (m_autoMatchIndex < count) {
        const SessionInfo& candidate = m_autoMatchCandidates[static_cast<std::size_t>(m_autoMatchIndex)];
        log(LogLevel::Debug, "MultiplayerView::update Trying to join game ", m_autoMatchIndex, " ",
            menutext::stripBlockedCharacters(candidate.name));
        // A LAN game needs no facilitator. A public one gets the address remembered when the ping
        // wait began.
        const NetworkAddress facilitator =
            candidate.isPublic ? punchthroughFacilitator(m_facilitator) : UNASSIGNED_NETWORK_ADDRESS;
        // Joining may fail at once and move the state on: it is set before the signal goes.
        m_autoMatchState = AutoMatchState::Joining;
        m_joinGame.emit(NetworkAddress(candidate.host, candidate.port), facilitator);
        connectToGameClient();
        return;
    }
    log(LogLevel::Debug, "MultiplayerView::update: Reached end of automatch list ", count);
    const int popup = m_masterServerFailed ? POPUP_MASTER_SERVER_FAILED : POPUP_NOTHING_FOUND;
    stopAutoMatching(AutoMatchEnd::NoGame);
    showPopup(popup);
}

// Ends auto-match for a cancel, an accepted join or a search without result. Searches, candidates,
// index and state are all reset, so the next startAutoMatch() begins afresh.
void MultiplayerView::stopAutoMatching(AutoMatchEnd end)
{
    log(LogLevel::Debug, "MultiplayerView::stopAutoMatching: Stoped auto matching");
    m_returnToMenu.emit(AfterGame::ShowMenu);
    stopSearches();
    m_autoMatchIndex = 0;
    m_autoMatchState = AutoMatchState::Idle;
    m_autoMatchCandidates.clear();
    m_autoMatchMovie->hide(tamsic::gui::HiddenMovie::Stops);
    // Undoes the push made in startAutoMatch(), giving the menu its input back.
    m_menuMovie->popInputEnabled();
    // Only a search without a game restarts the menu's movie; after a join it is left as it is.
    if (end == AutoMatchEnd::NoGame)
        m_menuMovie->restart();
}

} // namespace qv
