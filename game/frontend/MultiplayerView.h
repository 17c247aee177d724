#pragma once

#include "engine/core/Connection.h"
#include "engine/core/Signal.h"
#include "engine/core/Timer.h"
#include "engine/network/NetworkAddress.h"
#include "engine/session/SessionInfo.h"
#include "game/frontend/MultiplayerGameSetup.h"
#include "game/shared/GamePorts.h"
#include "game/ui/ScreenCommands.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tamsic::gui {
class GUI;
}

namespace tamsic::session {
class SessionFinder;
}

namespace qv {

class GameContext;
class MenuView;

// The multiplayer menus: the menu itself, the host-game screen, the list of LAN and Internet games,
// and auto-match, which finds and joins a fitting game by itself. Games are discovered through a
// session finder; the player's choices leave as signals the play state handles. It also offers a
// newer version once when a master server reports one.
class MultiplayerView {
public:
    static constexpr float AUTO_MATCH_PING_WAIT = 4.0f;
    static constexpr std::int32_t LOST_GAME_BARS = 6;

    enum class AutoMatchState : std::int32_t { Idle = 0, WaitingForList, WaitingForPings, TryNext, Joining };

    // Opens an address in the user's browser; true when it was handed over.
    using AddressOpener = std::function<bool(const std::string&)>;

    // Throws tamsic::util::Exception when a movie or the session finder cannot be made.
    MultiplayerView(GameContext& context, MenuView& menu);
    ~MultiplayerView();
    MultiplayerView(const MultiplayerView&) = delete;
    MultiplayerView& operator=(const MultiplayerView&) = delete;

    tamsic::util::Signal<const MultiplayerGameSetup&> m_startMultiplayerGame;
    // (host, facilitator)
    tamsic::util::Signal<const tamsic::network::NetworkAddress&, const tamsic::network::NetworkAddress&> m_joinGame;
    // Whether the menus come back when the game being joined ends: auto-match keeps them hidden
    // while it tries one game after another.
    enum class AfterGame : std::uint8_t { KeepMenuHidden, ShowMenu };
    tamsic::util::Signal<AfterGame> m_returnToMenu;

    void update(float dt);
    void render(float alpha);
    // Hides every movie and stops the searches.
    void hide();

    // The list of the games last shown, LAN or Internet: the Internet games when the menu's JoinGame
    // opens it.
    void showServerList();
    void showMultiplayerMenu();
    void showHostGameScreen();
    void setAutoMatchState(AutoMatchState state) { m_autoMatchState = state; }
    AutoMatchState getAutoMatchState() const { return m_autoMatchState; }

    // The game list's bars for a ping in milliseconds (unknown, -1, gives full bars).
    static std::int32_t pingToSignalBars(std::int32_t ping);
    // The popup that tells the player why a join failed (reason 0 shows none).
    static int popupOfJoinFailure(std::int32_t reason);
    // The order auto-match tries games in: LAN first, then fuller, then bigger, then nearer.
    static bool isBetterCandidate(const tamsic::session::SessionInfo& a, const tamsic::session::SessionInfo& b);

    const std::vector<tamsic::session::SessionInfo>& getAutoMatchCandidates() const { return m_autoMatchCandidates; }
    std::int32_t getAutoMatchIndex() const { return m_autoMatchIndex; }
    tamsic::session::SessionFinder& getSessionFinder() const { return *m_sessionFinder; }
    bool isShowingInternetGames() const { return m_showInternetGames; }
    void setAddressOpener(AddressOpener opener) { m_openAddress = std::move(opener); }

    tamsic::gui::GUI& getHostGameMovie() const { return *m_hostGameMovie; }

    // The server list's commands that read an argument: the address a row joins, host and port.
    static const ScreenCommands<MultiplayerView>& serverListCommands();
    // The host-game screen's: whether the hosted game stays on the LAN.
    static const ScreenCommands<MultiplayerView>& hostGameCommands();
    tamsic::gui::GUI& getMenuMovie() const { return *m_menuMovie; }
    tamsic::gui::GUI& getServerListMovie() const { return *m_serverListMovie; }
    tamsic::gui::GUI& getAutoMatchMovie() const { return *m_autoMatchMovie; }

private:
    [[nodiscard]] bool loadGUIs();
    std::shared_ptr<tamsic::gui::GUI> loadMovie(const std::string& path,
        void (MultiplayerView::*handler)(tamsic::gui::GUI*, const std::string&, const std::string&));
    void readSettings();
    void connectToGameClient();
    void stopSearches();

    void onMenuCommand(tamsic::gui::GUI* gui, const std::string& command, const std::string& argument);
    void onServerListCommand(tamsic::gui::GUI* gui, const std::string& command, const std::string& argument);
    void onHostMPMenuCommand(tamsic::gui::GUI* gui, const std::string& command, const std::string& argument);
    void onAutoMatchCommand(tamsic::gui::GUI* gui, const std::string& command, const std::string& argument);

    void showPopup(int popup);
    void joinFromList(const tamsic::network::NetworkAddress& address);
    tamsic::network::NetworkAddress punchthroughFacilitator(const tamsic::network::NetworkAddress& masterServer) const;
    void sendServerName(tamsic::gui::GUI& gui);
    void hostGame(bool lanOnly);
    void refreshServerList();
    void sendRow(const std::string& method, const tamsic::session::SessionInfo& session, std::int32_t bars);
    bool isListed(const tamsic::session::SessionInfo& session) const;
    void clearRows();
    void showGameRow(const tamsic::session::SessionInfo& session);
    void greyOutLostGameRow(const tamsic::session::SessionInfo& session);

    void onJoinAccepted();
    void onJoinFailed(std::int32_t reason);
    void onJoinPopupAnswer(std::int32_t response);
    void closeJoinPopup();
    void onPatchOfferAnswer(std::int32_t response);

    void startAutoMatch();
    void onGotNewPublicSessionList();
    void onMasterServerFailed();
    void beginPingWait();
    void getAutoMatchSessions();
    void tryNextCandidate();
    // Whether auto-match ended in a joined game or without one (cancelled or nothing found).
    enum class AutoMatchEnd : std::uint8_t { NoGame, Joined };
    void stopAutoMatching(AutoMatchEnd end);

    MenuView* m_menu;
    GameContext* m_context;
    tamsic::util::ConnectionList m_movieConnections;
    tamsic::util::ConnectionList m_finderConnections;
    tamsic::util::ConnectionList m_clientConnections;
    bool m_showInternetGames = true;
    tamsic::util::Timer m_autoMatchTimer{AUTO_MATCH_PING_WAIT};
    AutoMatchState m_autoMatchState = AutoMatchState::Idle;
    std::vector<tamsic::network::NetworkAddress> m_masterServers;
    tamsic::network::NetworkAddress m_facilitator = tamsic::network::UNASSIGNED_NETWORK_ADDRESS;
    std::vector<tamsic::session::SessionInfo> m_autoMatchCandidates;
    std::int32_t m_autoMatchIndex = 0;
    bool m_masterServerFailed = false;
    std::int32_t m_punchthroughPort = DEFAULT_PUNCHTHROUGH_PORT;
    std::shared_ptr<tamsic::session::SessionFinder> m_sessionFinder;
    std::shared_ptr<tamsic::gui::GUI> m_hostGameMovie;
    std::shared_ptr<tamsic::gui::GUI> m_menuMovie;
    std::shared_ptr<tamsic::gui::GUI> m_serverListMovie;
    // The games (host, port) the list has a row for since it was last cleared.
    std::set<std::pair<std::string, std::int32_t>> m_listedRows;
    std::shared_ptr<tamsic::gui::GUI> m_autoMatchMovie;
    bool m_patchOfferShown = false;
    // The joining popup: only it is taken away when the join ends.
    int m_joinPopup = -1;
    AddressOpener m_openAddress;
};

} // namespace qv
