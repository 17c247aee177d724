#include "MatchTestSupport.h"

#include "engine/core/Exception.h"
#include "engine/core/LogLimiter.h"
#include "engine/network/HashString.h"
#include "game/host/match/RelayAllowance.h"
#include "game/shared/GameNetBase.h"
#include "game/puzzle/BoardActionMessage.h"
#include "game/puzzle/BoardActionQueue.h"
#include "game/puzzle/BoardFillAction.h"
#include "game/puzzle/BoardMoveAction.h"
#include "game/puzzle/GameClientLink.h"
#include "game/board/Board.h"
#include "support/LogCapture.h"
#include "support/PlayerRecordWire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

using namespace matchtest;
using qv::GameServer;
using qv::ServerPlayer;
using tamsic::network::NetworkMessage;
using testsupport::LogCapture;
using tamsic::util::LogLevel;

namespace {

bool contains(const std::vector<std::wstring>& lines, const std::wstring& part)
{
    return std::any_of(
        lines.begin(), lines.end(), [&](const std::wstring& l) { return l.find(part) != std::wstring::npos; });
}

// The game client's link to the host, reduced to its session.
class SessionLink : public qv::GameClientLink {
public:
    explicit SessionLink(tamsic::session::Session& session) : m_session(session) {}
    void send(const NetworkMessage& message, tamsic::network::SendMode mode) override
    {
        m_session.sendGameMessageToHost(message, mode);
    }
    qv::Player* getLocalPlayer() const override { return nullptr; }
    void addMessageHandler(std::uint32_t id, MessageHandler handler) override
    {
        m_session.addMessageHandler(id, std::move(handler));
    }

private:
    tamsic::session::Session& m_session;
};

// A host with its own client (the host player) and a second client, both players of the game.
class GameServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(own.join(host, L"Own", true));
        ASSERT_TRUE(other.join(host, L"Other"));
        ownPlayer = host.makePlayer(host.server.getSession()->findPlayerByName(L"Own"), L"Own", qv::Player::Seat::Host);
        otherPlayer = host.makePlayer(host.server.getSession()->findPlayerByName(L"Other"), L"Other");
        ASSERT_TRUE(host.server.addPlayer(ownPlayer));
        ASSERT_TRUE(host.server.addPlayer(otherPlayer));
        ASSERT_TRUE(pumpUntil([&] { return other.names().size() >= 6; }));
        own.received.clear();
        other.received.clear();
    }

    testsupport::PumpSteps steps()
    {
        return {[this] { host.server.update(STEP); }, [this] { own.session.update(STEP); },
            [this] { other.session.update(STEP); }};
    }
    bool pumpUntil(const std::function<bool()>& done) { return testsupport::pumpUntil(steps(), done); }
    void pumpFor(int rounds = 40) { testsupport::pumpFor(steps(), rounds); }

    void setLobby()
    {
        ownPlayer->setStateFlags(qv::PLAYER_STATE_IN_LOBBY);
        otherPlayer->setStateFlags(qv::PLAYER_STATE_IN_LOBBY);
    }

    Host host;
    Client own;
    Client other;
    std::shared_ptr<ServerPlayer> ownPlayer;
    std::shared_ptr<ServerPlayer> otherPlayer;
};

} // namespace

TEST(GameServerStartTest, ConstructionHandsTheServerToTheModeInOrder)
{
    auto mode = std::make_shared<TestGameMode>();
    mode->settings.settingValue = 4;
    Host host(mode);
    EXPECT_EQ(mode->journal, (std::vector<std::string>{"registerHandlers", "createStats"}));
    EXPECT_EQ(host.server.getGameSettings().settingValue, 4);
    EXPECT_EQ(host.server.getServerName(), L"Host");
    EXPECT_EQ(host.server.getHostPlayer(), nullptr);
    EXPECT_GT(host.port(), 0);
}

TEST(GameServerStartTest, ASessionThatCannotBeCreatedThrowsServerStartFailed)
{
    LogCapture log;
    tamsic::util::ConfigFile config;
    GameServer::Settings settings = Host::settings();
    settings.maxPlayers = 0;
    try {
        GameServer server(config, settings, std::make_shared<TestGameMode>());
        FAIL() << "no exception";
    } catch (const tamsic::util::Exception& error) {
        EXPECT_STREQ(error.what(), "ServerStartFailed");
    }
    EXPECT_TRUE(contains(log.at(LogLevel::Error), L"GameServer::GameServer() - Unable to create server session"));
}

TEST(GameServerStartTest, PublicHostRegistersTheConfiguredMasterServersInOrder)
{
    LogCapture log;
    tamsic::util::ConfigFile config;
    // Slot 0 is empty and skipped; the first entry of the list is slot 1.
    config.setValue("MasterServerAddress1", "127.0.0.2");
    config.setValue("MasterServerPort1", 4001);
    config.setValue("MasterServerAddress3", "127.0.0.3");
    config.setValue("MasterServerPort3", 4003);
    GameServer::Settings settings = Host::settings();
    settings.isPublic = true;
    GameServer server(config, settings, std::make_shared<TestGameMode>());
    const auto trace = log.at(LogLevel::Trace);
    const auto connecting = std::find_if(trace.begin(), trace.end(),
        [](const std::wstring& line) { return line.find(L"Connecting to") != std::wstring::npos; });
    ASSERT_NE(connecting, trace.end());
    EXPECT_NE(connecting->find(L"127.0.0.2"), std::wstring::npos);
    EXPECT_NE(connecting->find(L"4001"), std::wstring::npos);
}

TEST(GameServerJoinTest, AnnouncesNewPlayersAndAcceptsJoinsByteForByte)
{
    auto mode = std::make_shared<TestGameMode>();
    mode->settings.gameModeType = qv::toWire(qv::GameModeType::Tutorial);
    mode->settings.modifiers = 0x201;
    mode->settings.singlePlayerGame = true;
    mode->settings.hasBots = false;
    mode->settings.settingValue = 3;
    mode->settings.settingList = {0, 1};
    mode->settings.board.width = 6;
    mode->settings.board.height = 5;
    mode->settings.board.numElementsToCombo = 4;
    mode->settings.board.fallSpeed = 0.25f;
    mode->settings.board.starElementDuration = 12.0f;
    Host host(mode);
    Client first;
    Client second;
    ASSERT_TRUE(first.join(host, L"First", true));
    ASSERT_TRUE(second.join(host, L"Second"));
    const testsupport::PumpSteps steps = {[&] { host.server.update(STEP); }, [&] { first.session.update(STEP); },
        [&] { second.session.update(STEP); }};

    // The first player of a game gets a count of 1 and only his own record.
    auto firstPlayer = host.makePlayer(host.server.getSession()->findPlayerByName(L"First"), L"First", qv::Player::Seat::Host);
    host.server.sendJoinAccepted(*firstPlayer);
    ASSERT_TRUE(host.server.addPlayer(firstPlayer));
    EXPECT_EQ(host.server.getHostPlayer(), firstPlayer.get());
    ASSERT_TRUE(testsupport::pumpUntil(steps, [&] { return first.received.size() >= 4; }));
    EXPECT_EQ(first.names(), (std::vector<std::string_view>{"Game_PlayerJoinAccepted", "Game_PlayerHealthUpdate",
                                 "Game_PlayerShieldUpdate", "Game_PlayerJoined"}));

    auto secondPlayer = host.makePlayer(host.server.getSession()->findPlayerByName(L"Second"), L"Second");
    host.server.sendJoinAccepted(*secondPlayer);
    ASSERT_TRUE(testsupport::pumpUntil(steps, [&] { return second.last("Game_PlayerJoinAccepted") != nullptr; }));

    // The expected message, written field by field with the board block as literal bytes.
    NetworkMessage expected(qv::msg::Game_PlayerJoinAccepted);
    expected.writeInt8(3);
    expected.writeInt32(0x201);
    expected.writeBool(true);
    expected.writeBool(false);
    expected.writeInt32(3);
    expected.writeInt32(2);
    expected.writeInt32(0);
    expected.writeInt32(1);
    const std::array<std::uint8_t, 24> block = {6, 0, 0, 0, 5, 0, 0, 0, 4, 0, 0, 0, 0x00, 0x00, 0x80, 0x3E, 0x00, 0x00,
        0x40, 0x41, 1, 0, 0, 0};
    expected.writeBytes(block.data(), block.size(), tamsic::network::LengthPrefix::None);
    expected.writeInt32(6);
    expected.writeInt32(2);
    testsupport::writePlayer(*firstPlayer, expected);
    testsupport::writePlayer(*secondPlayer, expected);
    const NetworkMessage& accepted = *second.last("Game_PlayerJoinAccepted");
    ASSERT_EQ(accepted.getDataSize(), expected.getDataSize());
    EXPECT_TRUE(std::equal(expected.getData(), expected.getData() + expected.getDataSize(), accepted.getData()));

    // The others learn of a new player by his health, his shield, then the join.
    first.received.clear();
    ASSERT_TRUE(host.server.addPlayer(secondPlayer));
    ASSERT_TRUE(testsupport::pumpUntil(steps, [&] { return first.received.size() >= 3; }));
    EXPECT_EQ(first.names(), (std::vector<std::string_view>{"Game_PlayerHealthUpdate", "Game_PlayerShieldUpdate",
                                 "Game_PlayerJoined"}));
    const NetworkMessage& health = *first.last("Game_PlayerHealthUpdate");
    EXPECT_EQ(static_cast<std::uint8_t>(health.readInt8()), secondPlayer->getId());
    EXPECT_EQ(health.readInt32(), 100);
    EXPECT_EQ(testsupport::readPlayer(*first.last("Game_PlayerJoined"))->getName(), L"Second");

    // A second add of a player already in the list is refused and announced to nobody.
    LogCapture log;
    first.received.clear();
    EXPECT_FALSE(host.server.addPlayer(secondPlayer));
    EXPECT_EQ(
        log.at(LogLevel::Error), (std::vector<std::wstring>{L"GameServer::addPlayer() - Player Second already exists!"}));
    testsupport::pumpFor(steps, 40);
    EXPECT_TRUE(first.received.empty());
    EXPECT_EQ(host.server.getNumPlayers(), 2u);
}

TEST_F(GameServerTest, ReadyAndCityRequestsOnlyInTheLobby)
{
    const auto ready = [](bool value) { return [value](NetworkMessage& m) { m.writeBool(value); }; };
    const auto city = [](std::int32_t value) { return [value](NetworkMessage& m) { m.writeInt32(value); }; };
    std::vector<std::uint8_t> readyRaised;
    auto connection =
        host.server.playerReadyChanged.connect([&](ServerPlayer& p) { readyRaised.push_back(p.getId()); });

    // Outside the lobby (flags 0x41 are not exactly 0x40) both are dropped.
    otherPlayer->setStateFlags(qv::PLAYER_STATE_IN_LOBBY | qv::PLAYER_STATE_MAY_USE_ABILITIES);
    other.send(qv::msg::Game_PlayerChangeReadyRequest, ready(true));
    other.send(qv::msg::Game_PlayerChangeCityRequest, city(3));
    pumpFor();
    EXPECT_FALSE(otherPlayer->isReady());
    EXPECT_EQ(otherPlayer->getCity(), -1);

    setLobby();
    pumpFor();
    own.received.clear();
    // A ready request with the value he has changes nothing; a new one is broadcast.
    other.send(qv::msg::Game_PlayerChangeReadyRequest, ready(false));
    other.send(qv::msg::Game_PlayerChangeReadyRequest, ready(true));
    // Cities: -1, one outside the mode's list, then a good one, then the same again.
    for (const std::int32_t value : {-1, 8, 5, 5})
        other.send(qv::msg::Game_PlayerChangeCityRequest, city(value));
    ASSERT_TRUE(pumpUntil([&] { return own.last("Game_PlayerChangedCity") != nullptr; }));
    pumpFor();
    EXPECT_EQ(own.names(), (std::vector<std::string_view>{"Game_PlayerChangedReady", "Game_PlayerChangedCity"}));
    EXPECT_TRUE(otherPlayer->isReady());
    EXPECT_EQ(readyRaised, (std::vector<std::uint8_t>{otherPlayer->getId()}));
    const NetworkMessage& changed = *own.last("Game_PlayerChangedCity");
    EXPECT_EQ(static_cast<std::uint8_t>(changed.readInt8()), otherPlayer->getId());
    EXPECT_EQ(changed.readInt32(), 5);
    EXPECT_EQ(otherPlayer->getCity(), 5);
}

TEST_F(GameServerTest, RequestsFromStrangersAreDroppedWithOneLine)
{
    setLobby();
    Client stranger;
    ASSERT_TRUE(stranger.join(host, L"Stranger"));
    testsupport::PumpSteps withStranger = steps();
    withStranger.emplace_back([&] { stranger.session.update(STEP); });
    testsupport::pumpFor(withStranger, 40);
    own.received.clear();
    LogCapture log(LogLevel::Warning);
    stranger.send(qv::msg::Game_PlayerChangeReadyRequest, [](NetworkMessage& m) { m.writeBool(true); });
    stranger.send(qv::msg::Game_PlayerChangeCityRequest, [](NetworkMessage& m) { m.writeInt32(2); });
    stranger.send(qv::msg::Game_PlayerKickRequest, [&](NetworkMessage& m) { m.writeInt8(otherPlayer->getId()); });
    stranger.send(qv::msg::Game_PlayerBoardAction, [](NetworkMessage& m) { m.writeInt8(1); });
    ASSERT_TRUE(testsupport::pumpUntil(withStranger, [&] { return log.lines().size() >= 4; }));
    testsupport::pumpFor(withStranger, 40);
    EXPECT_EQ(log.lines().size(), 4u);
    for (const auto& [level, line] : log.lines())
        EXPECT_NE(line.find(L"not a player"), std::wstring::npos) << std::string(line.begin(), line.end());
    EXPECT_EQ(host.server.getNumPlayers(), 2u);
    EXPECT_TRUE(own.received.empty());
}

// What a player's session messages make the host log and what his game messages make the game's
// handlers log count in one budget of his connection's: lines of MAX_REASONS reasons a second, and one
// line of all further reasons.
TEST_F(GameServerTest, APlayersSessionAndGameLinesShareTheBudgetOfHisConnection)
{
    constexpr std::uint32_t PROBE = tamsic::network::hashString("Test_Probe");
    constexpr std::size_t REASONS = tamsic::util::LogLimiter::MAX_REASONS + 1;
    host.server.addMessageHandler(PROBE, [](const NetworkMessage&) {
        for (std::size_t i = 0; i < REASONS; ++i)
            tamsic::util::log(LogLevel::Warning, L"Probe::onProbe() - reason ", std::wstring(1, static_cast<wchar_t>(L'a' + i)));
    });
    bool started = false;
    const tamsic::util::Connection starting =
        host.server.getSession()->gameStarted.connect([&started](const NetworkMessage&) { started = true; });
    pumpFor();

    LogCapture log(LogLevel::Info);
    own.send(PROBE, [](NetworkMessage&) {});
    own.session.requestGameStart();
    ASSERT_TRUE(pumpUntil([&] { return started; }));
    EXPECT_EQ(log.count(LogLevel::Warning, L"Probe::onProbe() - reason "), REASONS);
    EXPECT_EQ(log.count(L"has requested to start the game!"), 0u);
}

TEST_F(GameServerTest, KicksOnlyFromTheHostPlayer)
{
    auto bot = std::make_shared<TestBot>(host.server, host.config, L"Bot");
    ASSERT_TRUE(host.server.addPlayer(bot));
    EXPECT_EQ(host.server.getSession()->getBotCount(), 1);
    const auto kick = [](std::uint8_t id) { return [id](NetworkMessage& m) { m.writeInt8(id); }; };

    LogCapture log;
    other.send(qv::msg::Game_PlayerKickRequest, kick(bot->getId()));
    ASSERT_TRUE(pumpUntil([&] {
        return contains(log.at(LogLevel::Trace),
            L"GameServer::onPlayerKickRequest() -  Invalid kick request, request from non host player.");
    }));
    // Asking is no fault: no line of it above a Trace.
    for (const auto& line : log.lines()) {
        if (line.message.find(L"onPlayerKickRequest") != std::wstring::npos) {
            EXPECT_EQ(line.level, LogLevel::Trace) << std::string(line.message.begin(), line.message.end());
        }
    }
    EXPECT_EQ(host.server.getNumPlayers(), 3u);

    // A bot: announced, handed to the mode, out of the list and the session's count.
    own.received.clear();
    own.send(qv::msg::Game_PlayerKickRequest, kick(bot->getId()));
    ASSERT_TRUE(pumpUntil([&] { return own.last("Game_PlayerKicked") != nullptr; }));
    EXPECT_EQ(static_cast<std::uint8_t>(own.last("Game_PlayerKicked")->readInt8()), bot->getId());
    EXPECT_EQ(host.mode->removed, (std::vector<std::uint8_t>{bot->getId()}));
    EXPECT_EQ(host.server.getPlayer(bot->getId()), nullptr);
    EXPECT_EQ(host.server.getSession()->getBotCount(), 0);

    // A human: announced, his session player leaves through the mode and the session.
    own.received.clear();
    own.send(qv::msg::Game_PlayerKickRequest, kick(otherPlayer->getId()));
    ASSERT_TRUE(pumpUntil([&] { return own.last("Game_PlayerKicked") != nullptr; }));
    EXPECT_EQ(host.mode->left, (std::vector<std::pair<std::wstring, std::int32_t>>{{L"Other", 0}}));
    EXPECT_EQ(host.server.getSession()->findPlayerByName(L"Other"), nullptr);
    EXPECT_EQ(host.server.getPlayer(otherPlayer->getId()), nullptr);
    EXPECT_EQ(host.server.getNumPlayers(), 1u);

    // A target who is not in the game: one line, nothing else.
    log.clear();
    own.send(qv::msg::Game_PlayerKickRequest, kick(200));
    ASSERT_TRUE(pumpUntil([&] { return contains(log.at(LogLevel::Warning), L"not in the game"); }));
    EXPECT_EQ(host.server.getNumPlayers(), 1u);
}

TEST_F(GameServerTest, ALeavingPlayerIsAnnouncedAndTheHostReferenceCleared)
{
    own.session.leave();
    ASSERT_TRUE(pumpUntil([&] { return other.last("Game_PlayerLeft") != nullptr; }));
    const NetworkMessage& left = *other.last("Game_PlayerLeft");
    EXPECT_EQ(static_cast<std::uint8_t>(left.readInt8()), ownPlayer->getId());
    EXPECT_FALSE(left.readBool());
    EXPECT_EQ(host.server.getNumPlayers(), 1u);
    EXPECT_EQ(host.server.getHostPlayer(), nullptr);
}

TEST_F(GameServerTest, BoardActionsOnlyFromPlayersInARunningRound)
{
    // The client's side as the game client runs it: each action applies to its board and sends itself.
    qv::Board clientBoard(qv::BoardSettings{});
    SessionLink link(other.session);
    const auto fillClientBoard = [&](std::uint32_t seed) {
        qv::BoardFillAction(seed, 0.0f).execute(clientBoard, &link, nullptr, nullptr);
    };
    qv::Board& serverBoard = *otherPlayer->getBoard();
    serverBoard.setSeed(77);
    otherPlayer->resetForRound(10, qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS);

    // Before the round runs the fill is dropped.
    LogCapture log;
    fillClientBoard(77);
    ASSERT_TRUE(pumpUntil([&] { return contains(log.at(LogLevel::Warning), L"outside a running round"); }));
    EXPECT_FALSE(serverBoard.isFull());

    // In the round the same fill and a slide replay on the server copy without a mismatch.
    host.mode->onRoundStarted();
    log.clear();
    fillClientBoard(77);
    ASSERT_TRUE(pumpUntil([&] { return serverBoard.isFull(); }));
    qv::BoardMoveAction(qv::Board::Axis::Row, 2, 1).execute(clientBoard, &link, nullptr, nullptr);
    qv::BoardChecksum clientSum{};
    clientBoard.computeChecksum(clientSum);
    ASSERT_TRUE(pumpUntil([&] {
        qv::BoardChecksum serverSum{};
        serverBoard.computeChecksum(serverSum);
        return otherPlayer->getActionQueue()->isEmpty() && serverSum.blockCrc == clientSum.blockCrc;
    }));
    EXPECT_TRUE(log.at(LogLevel::Error).empty());

    // A slide of a row the board does not have: one line naming the field, and the host's copy of the
    // board and its queue stay as they were.
    qv::BoardChecksum beforeRefusal{};
    serverBoard.computeChecksum(beforeRefusal);
    const NetworkMessage outside =
        qv::BoardActionMessage::write(qv::BoardMoveAction(qv::Board::Axis::Row, 1, 9), clientSum);
    other.send(qv::msg::Game_PlayerBoardAction,
        [&](NetworkMessage& m) { m.writeBytes(outside.getData(), outside.getDataSize(), tamsic::network::LengthPrefix::None); });
    ASSERT_TRUE(pumpUntil([&] { return !log.at(LogLevel::Warning).empty(); }));
    EXPECT_TRUE(contains(log.at(LogLevel::Warning), L"request dropped: index outside the board"));
    EXPECT_TRUE(otherPlayer->getActionQueue()->isEmpty());
    qv::BoardChecksum afterRefusal{};
    serverBoard.computeChecksum(afterRefusal);
    EXPECT_EQ(afterRefusal, beforeRefusal);
}

TEST_F(GameServerTest, UpdateOrderPendingStartPauseAndPlayers)
{
    // The host player asks for the start through the session; the next update runs it before the
    // mode's own update.
    own.session.requestGameStart();
    ASSERT_TRUE(pumpUntil([&] { return host.mode->isGameStarted(); }));
    const auto& journal = host.mode->journal;
    const auto started = std::find(journal.begin(), journal.end(), "startGame");
    ASSERT_NE(started, journal.end());
    ASSERT_NE(started + 1, journal.end());
    EXPECT_EQ(*(started + 1), "update");

    // Players are updated only while the round is live and running; boards always.
    host.server.update(STEP);
    EXPECT_EQ(otherPlayer->getIdleTime(qv::ResourceKind::Attack), 0.0f);
    host.mode->startLiveRound();
    host.server.update(STEP);
    EXPECT_FLOAT_EQ(otherPlayer->getIdleTime(qv::ResourceKind::Attack), STEP);

    // Paused: the session runs, nothing else.
    std::vector<bool> pausedRaised;
    auto connection = host.server.pausedChanged.connect([&](bool p) { pausedRaised.push_back(p); });
    host.server.setPaused(true);
    host.server.setPaused(true);
    const std::size_t updates = host.mode->journal.size();
    host.server.update(STEP);
    EXPECT_EQ(host.mode->journal.size(), updates);
    EXPECT_FLOAT_EQ(otherPlayer->getIdleTime(qv::ResourceKind::Attack), STEP);
    host.server.setPaused(false);
    EXPECT_EQ(pausedRaised, (std::vector<bool>{true, false}));
}

TEST_F(GameServerTest, PlayerChangesAreBroadcastAndKillsRaisedOnlyInTheRound)
{
    std::vector<std::uint8_t> killed;
    auto connection = host.server.playerKilled.connect([&](ServerPlayer& p) { killed.push_back(p.getId()); });
    otherPlayer->setResource(qv::ResourceKind::Boost, 70);
    otherPlayer->setHealth(0);
    EXPECT_TRUE(killed.empty()) << "not in a round";
    otherPlayer->setHealth(50);
    otherPlayer->setStateFlags(qv::PLAYER_STATE_IN_ROUND);
    otherPlayer->setHealth(0);
    EXPECT_EQ(killed, (std::vector<std::uint8_t>{otherPlayer->getId()}));
    host.server.increaseMaxNumPlayers();
    ASSERT_TRUE(pumpUntil([&] { return own.last("Game_MaxNumPlayersChanged") != nullptr; }));
    EXPECT_EQ(own.last("Game_MaxNumPlayersChanged")->readInt32(), 6) << "six stays six";

    const NetworkMessage& resources = *own.last("Game_PlayerResourceUpdate");
    EXPECT_EQ(static_cast<std::uint8_t>(resources.readInt8()), otherPlayer->getId());
    EXPECT_EQ(resources.readInt32(), 0);  // attack
    EXPECT_EQ(resources.readInt32(), 70); // boost
    const NetworkMessage& state = *own.last("Game_PlayerStateUpdate");
    state.readInt8();
    EXPECT_EQ(state.readInt32(), qv::PLAYER_STATE_IN_ROUND);

    // A board lock goes to its player alone.
    other.received.clear();
    own.received.clear();
    otherPlayer->setBoardLock(true, 2);
    otherPlayer->setBoardLock(false, 0);
    ASSERT_TRUE(pumpUntil([&] { return other.last("Game_PlayerUnlockBoard") != nullptr; }));
    EXPECT_TRUE(other.last("Game_PlayerLockBoard")->readBool());
    EXPECT_EQ(own.last("Game_PlayerLockBoard"), nullptr);
}

namespace {

// A kind of request the host relays to every player: how a player asks for his i-th change (each a
// change from the one before), and the message every player then gets, naming him first.
struct RelayKind {
    const char* name;
    std::uint32_t request;
    std::function<void(NetworkMessage&, int)> write;
    std::string_view relayed;
};

const std::vector<RelayKind>& relayKinds()
{
    static const std::vector<RelayKind> kinds = {
        {"Chat", qv::msg::Game_ChatMessage,
            [](NetworkMessage& m, int i) { m.writeWString(L"line " + std::to_wstring(i)); }, "Game_ChatMessage"},
        {"City", qv::msg::Game_PlayerChangeCityRequest, [](NetworkMessage& m, int i) { m.writeInt32(1 + i % 2); },
            "Game_PlayerChangedCity"},
        {"Ready", qv::msg::Game_PlayerChangeReadyRequest, [](NetworkMessage& m, int i) { m.writeBool(i % 2 == 0); },
            "Game_PlayerChangedReady"},
    };
    return kinds;
}

// The relays of that message the client got that name the player.
std::size_t relaysOf(const Client& client, std::string_view relayed, std::uint8_t id)
{
    const auto names = [&](const auto& entry) {
        entry.second.setReadPosition(0);
        return entry.first == relayed && static_cast<std::uint8_t>(entry.second.readInt8()) == id;
    };
    return static_cast<std::size_t>(std::count_if(client.received.begin(), client.received.end(), names));
}

// One second of the host's steps and a little more.
constexpr int SECOND_OF_STEPS = 63;

class RelayFloodTest : public GameServerTest, public ::testing::WithParamInterface<RelayKind> {};

} // namespace

TEST_P(RelayFloodTest, IsRelayedAtTheAllowancesPaceWhileOthersStillGetThrough)
{
    constexpr int FLOOD = 200;
    const RelayKind& kind = GetParam();
    setLobby();
    pumpFor();
    own.received.clear();
    int hostSteps = 0;
    testsupport::PumpSteps counted = steps();
    counted.emplace_back([&] { ++hostSteps; });

    LogCapture log(LogLevel::Warning);
    for (int i = 0; i < FLOOD; ++i)
        other.send(kind.request, [&](NetworkMessage& m) { kind.write(m, i); });
    // A request of another kind after the flood: once it is relayed, the host has taken the whole flood.
    const bool chatFlood = kind.request == qv::msg::Game_ChatMessage;
    other.send(chatFlood ? qv::msg::Game_PlayerChangeCityRequest : qv::msg::Game_ChatMessage,
        [&](NetworkMessage& m) { chatFlood ? m.writeInt32(7) : m.writeWString(L"after the flood"); });
    const std::string_view marker = chatFlood ? "Game_PlayerChangedCity" : "Game_ChatMessage";
    // The host player asks for the same kind meanwhile.
    own.send(kind.request, [&](NetworkMessage& m) { kind.write(m, 0); });
    ASSERT_TRUE(testsupport::pumpUntil(counted, [&] {
        return relaysOf(own, marker, otherPlayer->getId()) == 1
            && relaysOf(other, kind.relayed, ownPlayer->getId()) == 1;
    }));

    // At most the burst and what came back in the host's time the flood took; the burst at least.
    const double seconds = hostSteps * static_cast<double>(STEP);
    const std::size_t relayed = relaysOf(own, kind.relayed, otherPlayer->getId());
    EXPECT_GE(relayed, static_cast<std::size_t>(qv::RelayAllowance::BURST));
    EXPECT_LE(relayed, static_cast<std::size_t>(qv::RelayAllowance::BURST + qv::RelayAllowance::PER_SECOND * seconds));
    const auto drops = std::count_if(log.lines().begin(), log.lines().end(), [](const LogCapture::Line& line) {
        return line.message.find(L"request beyond the sender's allowance dropped") != std::wstring::npos;
    });
    EXPECT_GE(drops, 1);
    EXPECT_LT(static_cast<std::size_t>(drops), FLOOD - relayed) << "the log limiter bounds the drops' lines";

    // A second later the flooder is relayed again.
    testsupport::pumpFor(steps(), SECOND_OF_STEPS);
    const std::size_t before = relaysOf(own, kind.relayed, otherPlayer->getId());
    other.send(kind.request, [&](NetworkMessage& m) {
        if (chatFlood)
            kind.write(m, FLOOD);
        else if (kind.request == qv::msg::Game_PlayerChangeCityRequest)
            m.writeInt32(5);
        else
            m.writeBool(!otherPlayer->isReady());
    });
    EXPECT_TRUE(pumpUntil([&] { return relaysOf(own, kind.relayed, otherPlayer->getId()) == before + 1; }));
}

INSTANTIATE_TEST_SUITE_P(RelayKinds, RelayFloodTest, ::testing::ValuesIn(relayKinds()),
    [](const ::testing::TestParamInfo<RelayKind>& param) { return std::string(param.param.name); });

TEST_F(GameServerTest, ChatCitiesAndReadinessAsPeopleUseThemAreAllRelayed)
{
    setLobby();
    LogCapture log(LogLevel::Warning);
    // A quick burst of three of each kind, then one of each a second for ten seconds.
    for (const RelayKind& kind : relayKinds())
        for (int i = 0; i < 3; ++i)
            other.send(kind.request, [&](NetworkMessage& m) { kind.write(m, i); });
    for (int second = 0; second < 10; ++second) {
        testsupport::pumpFor(steps(), SECOND_OF_STEPS);
        for (const RelayKind& kind : relayKinds())
            other.send(kind.request, [&](NetworkMessage& m) { kind.write(m, 3 + second); });
    }
    ASSERT_TRUE(pumpUntil([&] {
        return std::all_of(relayKinds().begin(), relayKinds().end(),
            [&](const RelayKind& kind) { return relaysOf(own, kind.relayed, otherPlayer->getId()) >= 13; });
    }));
    pumpFor();
    for (const RelayKind& kind : relayKinds())
        EXPECT_EQ(relaysOf(own, kind.relayed, otherPlayer->getId()), 13u) << kind.name;
    EXPECT_TRUE(log.empty());
}
