/*
 * Runs game clients against a real host in one process over loopback and checks the player records
 * they keep, the signals they raise and the lines they log. The fixture joins a host player and a
 * guest beside a bot; a test then sends a message from the host, often a deliberately broken one,
 * and puts a fence message behind it. Once the fence's value shows up on a client, the message
 * before it has been read, so a check that nothing changed means something. That rests on the
 * host's send mode keeping messages in order. Log limiting runs on a clock the tests move by hand,
 * while the separate join tests build a client without the fixture and watch it give up.
 */
#include "game/client/core/GameClient.h"

#include "engine/core/LogLimiter.h"
#include "engine/core/TextConversion.h"
#include "engine/network/NetworkMessage.h"
#include "engine/session/Session.h"
#include "game/client/core/HostPayload.h"
#include "game/host/match/GameServer.h"
#include "game/host/match/MatchTestSupport.h"
#include "game/host/match/ServerPlayer.h"
#include "game/shared/DeathmatchGameModeStats.h"
#include "game/shared/GameMessages.h"
#include "game/shared/GameRoundEndedPayload.h"
#include "game/shared/Player.h"
#include "game/puzzle/PuzzleModel.h"
#include "support/LogCapture.h"
#include "support/PlayerRecordWire.h"
#include "support/Pump.h"
#include "support/ScopedConnectionTimeout.h"
#include "support/GameGoodbyes.h"
#include "support/SessionGoodbyes.h"
#include "platform/net/Transport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using matchtest::Host;
using matchtest::STEP;
using qv::GameClient;
using qv::Player;
using qv::ServerPlayer;
using tamsic::network::NetworkMessage;
using testsupport::LogCapture;
using tamsic::util::LogLevel;

namespace {

// A bot of the host in a chosen globe slot.
class Bot : public ServerPlayer {
public:
    // Passes no session connection, unlike the players makePlayer builds, so a bot can be added to
    // the host without a client joining for it.
    Bot(qv::GameServer& server, const tamsic::util::ConfigFile& config, std::wstring name, std::int32_t globeSlot)
        : ServerPlayer(server, config, std::move(name), globeSlot, Kind::Bot)
    {
    }
};

// Every signal of one client, as one line each, in order.
struct SignalLog {
    // The handlers capture this, so a log has to stay where it was built; the fixture keeps its
    // logs behind unique_ptr for tests that hold them across steps.
    explicit SignalLog(GameClient& client)
    {
        connections.push_back(client.joinAccepted.connect([this](const qv::GameSettingsRecord& record) {
            settings = record;
            lines.push_back(L"joinAccepted");
        }));
        connections.push_back(client.playerAdded.connect([this](Player& p) { lines.push_back(L"added " + p.getName()); }));
        connections.push_back(client.playerRemoved.connect([this](Player& p, qv::PlayerDeparture departure) {
            // A departure that is neither a kick nor a lost connection leaves the bare name, so
            // the three forms read "removed Bot", "removed Bot kicked" and "removed Bot lost".
            lines.push_back(L"removed " + p.getName() + (departure == qv::PlayerDeparture::Kicked ? L" kicked" : L"")
                            + (departure == qv::PlayerDeparture::ConnectionLost ? L" lost" : L""));
        }));
        connections.push_back(client.gameStarted.connect([this] { lines.push_back(L"gameStarted"); }));
        connections.push_back(client.joinFailed.connect(
            [this](std::int32_t reason) { lines.push_back(L"joinFailed " + std::to_wstring(reason)); }));
        connections.push_back(client.disconnected.connect(
            [this](std::int32_t reason) { lines.push_back(L"disconnected " + std::to_wstring(reason)); }));
    }

    std::vector<std::wstring> lines;
    qv::GameSettingsRecord settings;
    // Declared last and therefore destroyed first, while the lines and settings that the handlers
    // write to still exist.
    tamsic::util::ConnectionList connections;
};

// The same record serves as the host's settings, as the expected value in the join test and as the
// valid front part of hand-written accepts. Width and height differ, so swapping them on the wire
// would show.
qv::GameSettingsRecord testSettings()
{
    qv::GameSettingsRecord record;
    record.gameModeType = qv::toWire(qv::GameModeType::Tutorial);
    record.modifiers = 0x41;
    record.singlePlayerGame = false;
    record.hasBots = true;
    record.settingValue = 9;
    record.settingList = {3, 1, 4};
    record.board.width = 7;
    record.board.height = 5;
    record.board.numElementsToCombo = 4;
    record.board.fallSpeed = 0.25f;
    record.board.starElementDuration = 12.5f;
    record.board.chainsEnabled = false;
    return record;
}

// A host with a bot, its own client (the host player) and a second client, all joined.
class GameClientTest : public ::testing::Test {
protected:
    GameClientTest() : mode(std::make_shared<matchtest::TestGameMode>())
    {
        // Filled in before the host is built on the mode, so no join can see other settings.
        mode->settings = testSettings();
        host = std::make_unique<Host>(mode);
    }

    void SetUp() override
    {
        // At this point the clients are connected at session level only. The logs are attached
        // before any accept is sent, otherwise the first signals would be missed.
        own = connect(L"Own", true);
        other = connect(L"Other", false);
        ownLog = std::make_unique<SignalLog>(*own);
        otherLog = std::make_unique<SignalLog>(*other);

        // Announced before either client is accepted: both drop it.
        bot = std::make_shared<Bot>(host->server, host->config, L"Bot", 2);
        ASSERT_TRUE(host->server.addPlayer(bot));
        // The accept goes out before addPlayer for both clients, because adding a player announces
        // it and a client drops announcements that reach it before its accept.
        ownPlayer = makePlayer(L"Own", Player::Seat::Host, 0);
        host->server.sendJoinAccepted(*ownPlayer);
        ASSERT_TRUE(host->server.addPlayer(ownPlayer));
        otherPlayer = makePlayer(L"Other", Player::Seat::Guest, 1);
        host->server.sendJoinAccepted(*otherPlayer);
        ASSERT_TRUE(host->server.addPlayer(otherPlayer));
        // Tests start from three known players on both sides; without this wait the last
        // announcement could still be under way and turn up in the middle of a test.
        ASSERT_TRUE(pumpUntil([&] { return own->getNumPlayers() == 3 && other->getNumPlayers() == 3; }));
    }

    // The host closes and every goodbye is done before anybody goes.
    void TearDown() override
    {
        // The pointer to the other client is null here after the tests that reset it.
        EXPECT_TRUE(testsupport::closeAndFinishGoodbyes(host->server, {own.get(), other.get()}, STEP));
    }

    // Builds a client and pumps it with the host until the session knows its name. The lookup goes
    // by name, so names within one test must differ. The result is a connection, not yet a player:
    // makePlayer, sendJoinAccepted and addPlayer do the rest.
    std::unique_ptr<GameClient> connect(const std::wstring& name, bool isHostPlayer)
    {
        GameClient::Settings settings;
        settings.host = "127.0.0.1";
        settings.port = host->port();
        settings.playerName = name;
        settings.isHostPlayer = isHostPlayer;
        // Reads the fixture's clock through this, so the client must not outlive the fixture.
        settings.logClock = [this] { return logTime; };
        auto client = std::make_unique<GameClient>(settings);
        // The local address exists only once the client has been built, and the host has to know
        // it before the pumping below lets the join through.
        if (isHostPlayer)
            host->server.getSession()->setOwnClientAddress(client->getSession()->getLocalAddress());
        GameClient& joining = *client;
        EXPECT_TRUE(testsupport::pumpUntil({[this] { host->server.update(STEP); }, [&joining] { joining.update(STEP); }},
            [&] { return host->server.getSession()->findPlayerByName(name) != nullptr; }));
        return client;
    }

    // Looks the connection up by name, so connect must have finished for that name first. The
    // player is only built here; the caller decides when it is accepted and added.
    std::shared_ptr<ServerPlayer> makePlayer(const std::wstring& name, Player::Seat seat, std::int32_t globeSlot)
    {
        return std::make_shared<ServerPlayer>(host->server, host->config,
            host->server.getSession()->findPlayerByName(name), name, seat, globeSlot, qv::BoardSettings{});
    }

    // One round updates the host first and then the clients, so what the host sends can be picked
    // up in the same round. The null checks run inside the steps, which lets a test reset a client
    // and go on pumping.
    testsupport::PumpSteps steps()
    {
        return {[this] { host->server.update(STEP); }, [this] {
                    if (own)
                        own->update(STEP);
                },
            [this] {
                if (other)
                    other->update(STEP);
            }};
    }
    bool pumpUntil(const std::function<bool()>& done) { return testsupport::pumpUntil(steps(), done); }

    // The other client reads round ends as a deathmatch mode's handler does, refusals logged at Error.
    void readRoundEndsAsTheModeDoes(qv::DeathmatchGameModeStats& stats)
    {
        // The handler stays registered on the client and holds stats by reference, so round ends
        // may be sent only while the caller's stats object is alive.
        other->addMessageHandler(qv::msg::Game_GameRoundEnded, [this, &stats](const NetworkMessage& message) {
            static_cast<void>(qv::acceptHostPayload(
                stats.readRoundEnded(message, *other), "BaseGameModeClient::onRoundEnded()", LogLevel::Error));
        });
    }

    // Goes through the session to one connection, so the host player's client sees nothing of it.
    // The guest must still be connected, since the lookup result is dereferenced.
    void sendToOther(const NetworkMessage& message)
    {
        const auto connection = host->server.getSession()->findPlayerByName(L"Other");
        host->server.getSession()->sendGameMessageToPlayer(*connection, message, GameServer::SEND_MODE);
    }

    // Sends the other client a fence behind what was sent to it before and waits until it has read it.
    void fenceOther()
    {
        // The guest's limit starts at MAX_PLAYERS, so reading 5 proves the fence arrived. This
        // works once per test: on a second call the limit is already 5 and the wait ends at once.
        // The ASSERT below leaves only this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        NetworkMessage fence(qv::msg::Game_MaxNumPlayersChanged);
        fence.writeInt32(5);
        sendToOther(fence);
        ASSERT_TRUE(pumpUntil([&] { return other->getMaxNumPlayers() == 5; }));
    }

    // Sends a message from the host to every client, then a fence behind it, and waits for the fence.
    void deliver(const NetworkMessage& message)
    {
        // Needs both clients alive and the bot still listed on both, because the wait looks the
        // bot up on each and dereferences the result. A test that removes the bot or resets a
        // client has to wait in another way afterwards.
        host->server.send(message, GameServer::SEND_MODE);
        NetworkMessage fence(qv::msg::Game_PlayerStateUpdate);
        fence.writeInt8(static_cast<std::int8_t>(bot->getId()));
        // Counting up first gives 0x1001, then 0x1002 and so on, so an earlier fence cannot
        // satisfy a later wait.
        fence.writeInt32(++fenceValue);
        host->server.send(fence, GameServer::SEND_MODE);
        ASSERT_TRUE(pumpUntil([&] {
            return own->getPlayerById(bot->getId())->getStateFlags() == fenceValue
                && other->getPlayerById(bot->getId())->getStateFlags() == fenceValue;
        }));
    }

    using GameServer = qv::GameServer;

    // The clients' log limiters' clock, in milliseconds: it moves only when a test moves it. Before the
    // clients, which read it until they go.
    std::uint32_t logTime = 0;
    // Members are destroyed in reverse order: the shared players and the signal logs, then the
    // clients, then the host they were connected to. Keep that order when adding a field.
    std::shared_ptr<matchtest::TestGameMode> mode;
    std::unique_ptr<Host> host;
    std::unique_ptr<GameClient> own;
    std::unique_ptr<GameClient> other;
    std::unique_ptr<SignalLog> ownLog;
    std::unique_ptr<SignalLog> otherLog;
    // Besides being the third player, the bot carries deliver's fence in its state flags, so tests
    // that use deliver should not rely on those flags.
    std::shared_ptr<Bot> bot;
    std::shared_ptr<ServerPlayer> ownPlayer;
    std::shared_ptr<ServerPlayer> otherPlayer;
    std::int32_t fenceValue = 0x1000;
};

// Everything the clients' records say, for comparing before and after a message.
std::vector<std::int32_t> snapshot(const GameClient& client)
{
    // Flattens the records into one list compared position by position, so a changed player order
    // shows as well as a changed value. State flags are left out, since deliver's fence changes
    // the bot's; names are left out too, so a rename would go unnoticed.
    std::vector<std::int32_t> values{static_cast<std::int32_t>(client.getNumPlayers()), client.getMaxNumPlayers()};
    for (std::size_t i = 0; i < client.getNumPlayers(); ++i) {
        const Player& p = *client.getPlayerAt(i);
        values.insert(values.end(), {p.getId(), p.getGlobeSlot(), p.getCity(), p.isReady(), p.getHealth(),
                                        p.getShield(), p.getMaxShield()});
        for (const qv::ResourceKind kind : qv::RESOURCE_KINDS)
            values.push_back(p.getResource(kind));
        values.insert(values.end(), {p.isBoardLocked(), p.getBoardLockAxis()});
    }
    return values;
}

} // namespace

TEST_F(GameClientTest, JoinKeepsTheSettingsAndAnnouncesTheLocalPlayerFirst)
{
    // The bot's announcement before the accept raised nothing; the accept lists the players in the
    // host's order with the newcomer last.
    EXPECT_EQ(ownLog->lines, (std::vector<std::wstring>{L"joinAccepted", L"added Own", L"added Bot", L"added Other"}));
    // Own was accepted before Other existed on the host, so its "added Other" comes from a later
    // announcement, while here all three come from the accept itself. In both logs the local
    // player is raised first although the accept lists it last.
    EXPECT_EQ(otherLog->lines, (std::vector<std::wstring>{L"joinAccepted", L"added Other", L"added Own", L"added Bot"}));
    const qv::GameSettingsRecord expected = testSettings();
    // Taken from the guest's joinAccepted signal, so these values have travelled through the
    // message and are not the host's own copy.
    const qv::GameSettingsRecord& got = otherLog->settings;
    EXPECT_EQ(got.gameModeType, expected.gameModeType);
    EXPECT_EQ(got.modifiers, expected.modifiers);
    EXPECT_EQ(got.singlePlayerGame, expected.singlePlayerGame);
    EXPECT_EQ(got.hasBots, expected.hasBots);
    EXPECT_EQ(got.settingValue, expected.settingValue);
    EXPECT_EQ(got.settingList, expected.settingList);
    EXPECT_EQ(got.board.width, 7);
    EXPECT_EQ(got.board.height, 5);
    EXPECT_EQ(got.board.numElementsToCombo, 4);
    // 0.25 and 12.5 are exact in binary, so plain equality is enough here.
    EXPECT_EQ(got.board.fallSpeed, 0.25f);
    EXPECT_EQ(got.board.starElementDuration, 12.5f);
    EXPECT_FALSE(got.board.chainsEnabled);

    ASSERT_NE(own->getLocalPlayer(), nullptr);
    EXPECT_EQ(own->getLocalPlayer()->getName(), L"Own");
    EXPECT_TRUE(own->getLocalPlayer()->isHost());
    EXPECT_EQ(other->getLocalPlayer()->getName(), L"Other");
    EXPECT_EQ(other->getMaxNumPlayers(), GameServer::MAX_PLAYERS);
    // The bot's own announcement was dropped by this client, so its slot 2 and its kind can only
    // have come with the accept.
    EXPECT_EQ(other->getPlayerById(bot->getId())->getGlobeSlot(), 2);
    EXPECT_TRUE(other->getPlayerById(bot->getId())->isBot());
}

TEST_F(GameClientTest, PlayerMessagesUpdateTheRecords)
{
    // Player ids travel as one signed byte, hence the cast here and wherever a test writes an id.
    const auto id = static_cast<std::int8_t>(otherPlayer->getId());
    struct Case {
        const char* what;
        std::uint32_t messageId;
        std::function<void(NetworkMessage&)> write;
        std::function<bool(const Player&)> check;
    };
    // The cases run in order on the same records and build on each other: the unlock case means
    // something only because the lock case before it left the board locked.
    const std::vector<Case> cases = {
        {"resources as kinds 0, 2, 1, 3", qv::msg::Game_PlayerResourceUpdate,
            [&](NetworkMessage& m) {
                // The four amounts differ, so a mix-up shows: the wire order is Attack, Boost,
                // Defense, Disrupt, which is not the numeric order of the kinds. Read in numeric
                // order, Defense would get 20 and Boost 30.
                m.writeInt8(id);
                for (const std::int32_t v : {10, 20, 30, 40})
                    m.writeInt32(v);
            },
            [](const Player& p) {
                return p.getResource(qv::ResourceKind::Attack) == 10 && p.getResource(qv::ResourceKind::Boost) == 20
                    && p.getResource(qv::ResourceKind::Defense) == 30 && p.getResource(qv::ResourceKind::Disrupt) == 40;
            }},
        {"health", qv::msg::Game_PlayerHealthUpdate,
            [&](NetworkMessage& m) {
                m.writeInt8(id);
                m.writeInt32(55);
            },
            [](const Player& p) { return p.getHealth() == 55; }},
        {"shield after its ceiling", qv::msg::Game_PlayerShieldUpdate,
            [&](NetworkMessage& m) {
                m.writeInt8(id);
                // The ceiling comes first on the wire. Read the other way round, the maximum would
                // be 120 and the shield 150.
                m.writeInt32(150);
                m.writeInt32(120);
            },
            [](const Player& p) { return p.getMaxShield() == 150 && p.getShield() == 120; }},
        {"state flags", qv::msg::Game_PlayerStateUpdate,
            [&](NetworkMessage& m) {
                m.writeInt8(id);
                m.writeInt32(0x104);
            },
            [](const Player& p) { return p.getStateFlags() == 0x104; }},
        {"a bot's city", qv::msg::Game_PlayerChangedCity,
            [&](NetworkMessage& m) {
                m.writeInt8(id);
                // The highest city a client takes; 12 is refused in the test of bad messages.
                m.writeInt32(11);
            },
            [](const Player& p) { return p.getCity() == 11; }},
        {"ready", qv::msg::Game_PlayerChangedReady,
            [&](NetworkMessage& m) {
                m.writeInt8(id);
                m.writeBool(true);
            },
            [](const Player& p) { return p.isReady(); }},
        {"lock on the local player", qv::msg::Game_PlayerLockBoard, [](NetworkMessage& m) { m.writeBool(true); },
            [](const Player& p) { return p.isBoardLocked() && p.getBoardLockAxis() == 1; }},
        {"unlock on the local player", qv::msg::Game_PlayerUnlockBoard, [](NetworkMessage&) {},
            [](const Player& p) { return !p.isBoardLocked() && p.getBoardLockAxis() == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NetworkMessage message(c.messageId);
        c.write(message);
        deliver(message);
        // The guest's record is checked by id and again as its local player, because both lookups
        // must lead to the same updated data.
        EXPECT_TRUE(c.check(*other->getPlayerById(otherPlayer->getId())));
        EXPECT_TRUE(c.check(*other->getLocalPlayer()));
    }
    // The lock messages only ever touch each client's own player.
    EXPECT_EQ(own->getPlayerById(otherPlayer->getId())->getBoardLockAxis(), 1);

    // This message names no player, so it is checked apart from the table, whose checks take a
    // Player.
    NetworkMessage limit(qv::msg::Game_MaxNumPlayersChanged);
    limit.writeInt32(4);
    deliver(limit);
    EXPECT_EQ(other->getMaxNumPlayers(), 4);
}

TEST_F(GameClientTest, BadPlayerMessagesChangeNothing)
{
    const auto id = static_cast<std::int8_t>(otherPlayer->getId());
    struct Case {
        const char* what;
        std::uint32_t messageId;
        std::function<void(NetworkMessage&)> write;
        // Lines expected on one client. Zero marks messages that are dropped without a word: an
        // update for an unknown id and a repeated announcement.
        std::size_t warnings;
    };
    const std::vector<Case> cases = {
        {"unknown id", qv::msg::Game_PlayerHealthUpdate,
            [](NetworkMessage& m) {
                // A complete message whose one flaw is that nobody has id 99, in contrast to the
                // cut messages below.
                m.writeInt8(99);
                m.writeInt32(1);
            },
            0},
        {"cut health update", qv::msg::Game_PlayerHealthUpdate, [&](NetworkMessage& m) { m.writeInt8(id); }, 1},
        {"cut resource update", qv::msg::Game_PlayerResourceUpdate,
            [&](NetworkMessage& m) {
                // One of four amounts. A client that stored each amount as it read it would leave
                // Attack at 5, so the whole message has to be read before anything is kept.
                m.writeInt8(id);
                m.writeInt32(5);
            },
            1},
        {"cut shield update", qv::msg::Game_PlayerShieldUpdate,
            [&](NetworkMessage& m) {
                // Only the ceiling arrives. It must not be applied alone, or the snapshot would
                // show a new maximum beside the old shield.
                m.writeInt8(id);
                m.writeInt32(100);
            },
            1},
        {"negative maximum shield", qv::msg::Game_PlayerShieldUpdate,
            [&](NetworkMessage& m) {
                m.writeInt8(id);
                m.writeInt32(-1);
                m.writeInt32(0);
            },
            1},
        {"city 12", qv::msg::Game_PlayerChangedCity,
            [&](NetworkMessage& m) {
                m.writeInt8(id);
                m.writeInt32(12);
            },
            1},
        {"city -2", qv::msg::Game_PlayerChangedCity,
            [&](NetworkMessage& m) {
                m.writeInt8(id);
                m.writeInt32(-2);
            },
            1},
        {"cut leave", qv::msg::Game_PlayerLeft, [&](NetworkMessage& m) { m.writeInt8(id); }, 1},
        {"empty kick", qv::msg::Game_PlayerKicked, [](NetworkMessage&) {}, 1},
        {"empty lock", qv::msg::Game_PlayerLockBoard, [](NetworkMessage&) {}, 1},
        {"limit 0", qv::msg::Game_MaxNumPlayersChanged, [](NetworkMessage& m) { m.writeInt32(0); }, 1},
        {"limit 7", qv::msg::Game_MaxNumPlayersChanged, [](NetworkMessage& m) { m.writeInt32(7); }, 1},
        {"a player announced again", qv::msg::Game_PlayerJoined,
            [&](NetworkMessage& m) { testsupport::writePlayer(*bot, m); }, 0},
        {"a second accept", qv::msg::Game_PlayerJoinAccepted,
            [&](NetworkMessage& m) {
                // This accept is well formed, with limit 6 and one valid player, so being the
                // second is all that is wrong with it. Had it been taken, the player count would
                // fall from three to one.
                testsupport::writeGameSettings(testSettings(), m);
                m.writeInt32(6);
                m.writeInt32(1);
                testsupport::writePlayer(*bot, m);
            },
            1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Moves the limiters on by a whole interval, so a refusal for a reason that an earlier
        // case already logged is written again instead of being counted silently.
        logTime += tamsic::util::LogLimiter::INTERVAL_MILLISECONDS;
        const auto before = snapshot(*other);
        const auto lockBefore = other->getLocalPlayer()->isBoardLocked();
        LogCapture log(LogLevel::Warning);
        NetworkMessage message(c.messageId);
        c.write(message);
        deliver(message);
        // The fence itself changes the bot's flags on purpose; nothing else may change.
        EXPECT_EQ(snapshot(*other), before);
        EXPECT_EQ(other->getLocalPlayer()->isBoardLocked(), lockBefore);
        EXPECT_EQ(log.at(LogLevel::Warning).size(), c.warnings * 2); // one line on each client
    }
    // Still the four lines of the join: not one bad message raised a signal on the guest.
    EXPECT_EQ(otherLog->lines.size(), 4u);
}

// A hostile host floods a joiner with spoiled messages, of a kind the client reads itself and round ends
// that a game mode's handler reads: each kind writes its first line, the rest of its second is counted,
// and the count is told once the second is over. The joiner's log holds four lines, not one a message.
TEST_F(GameClientTest, AHostsFloodOfSpoiledMessagesWritesOneLineASecondPerReason)
{
    qv::DeathmatchGameModeStats stats;
    readRoundEndsAsTheModeDoes(stats);
    constexpr int FLOOD = 3000;
    LogCapture log(LogLevel::Warning);
    for (int i = 0; i < FLOOD; ++i) {
        // Holds a round count and nothing behind it. The count differs in each message, yet all of
        // them must fall under one reason.
        NetworkMessage roundEnded(qv::msg::Game_GameRoundEnded);
        roundEnded.writeInt32(i);
        sendToOther(roundEnded);
        // Lacks the flag that says whether the connection was lost, so the client must drop it and
        // keep the bot.
        NetworkMessage left(qv::msg::Game_PlayerLeft);
        left.writeInt8(static_cast<std::int8_t>(bot->getId()));
        sendToOther(left);
    }
    // The logs may be read only once the whole flood has been handled. The clock stands still
    // meanwhile, so the 6000 messages fall into one interval.
    ASSERT_NO_FATAL_FAILURE(fenceOther());
    const std::wstring roundEnd = L"BaseGameModeClient::onRoundEnded() - cut short at rounds, message dropped";
    const std::wstring leave = L"GameClient::onPlayerLeft() - cut short at connectionLost, message dropped";
    EXPECT_EQ(log.at(LogLevel::Error), std::vector<std::wstring>{roundEnd});
    EXPECT_EQ(log.at(LogLevel::Warning), std::vector<std::wstring>{leave});

    log.clear();
    logTime += tamsic::util::LogLimiter::INTERVAL_MILLISECONDS;
    // No message arrives for this step; the update alone has to notice that the interval is over
    // and write the counts.
    other->update(STEP);
    // The first line of each kind was written at once, which leaves 3000 - 1 = 2999 to report.
    const std::wstring rest = L" - " + std::to_wstring(FLOOD - 1) + L" lines from the host dropped";
    EXPECT_EQ(log.at(LogLevel::Error), std::vector<std::wstring>{roundEnd + rest});
    EXPECT_EQ(log.at(LogLevel::Warning), std::vector<std::wstring>{leave + rest});
}

// A hostile host's round ends hold a different number in each refusal: more round counts below zero
// than a joiner keeps reasons, and among them a hundred places 0. Each refusal is one reason whatever its
// numbers, so both show by name, and each count is of its own reason.
TEST_F(GameClientTest, AJoinersRefusalsOfRoundEndsAreCountedByReasonWhateverTheirNumbers)
{
    qv::DeathmatchGameModeStats stats;
    readRoundEndsAsTheModeDoes(stats);
    // Sends a complete round end with one player, in which just the two arguments can be out of
    // range. A count below zero is refused before the place matters, so the place cases pass a
    // count of 0.
    const auto sendRoundEnd = [&](std::int32_t roundCount, std::int32_t place) {
        qv::DeathmatchRoundEndedPayload payload;
        payload.roundCount = roundCount;
        qv::RoundPlayerStatsRecord<qv::RoundStatsForm::Deathmatch> part;
        part.id = bot->getId();
        part.record.name = L"Bot";
        part.record.place = place;
        payload.players = {part};
        sendToOther(qv::makeMessage(payload));
    };
    // Must be at least MAX_REASONS + PLACES, otherwise the loop ends before all hundred bad places
    // are sent and the 99 expected below no longer holds.
    constexpr int BELOW_ZERO = 2900;
    constexpr int PLACES = 100;
    // The places come once the round counts alone would have filled the reasons a joiner keeps.
    constexpr int FIRST_PLACE = static_cast<int>(tamsic::util::LogLimiter::MAX_REASONS);
    LogCapture log(LogLevel::Error);
    for (int i = 0; i < BELOW_ZERO; ++i) {
        // Runs from -1 down to -2900 with a valid place, so every one of these messages carries a
        // different number.
        sendRoundEnd(-1 - i, 1);
        if (i >= FIRST_PLACE && i < FIRST_PLACE + PLACES)
            sendRoundEnd(0, 0);
    }
    ASSERT_NO_FATAL_FAILURE(fenceOther());
    const std::wstring handler = L"BaseGameModeClient::onRoundEnded() - ";
    // The first line of a reason keeps its real number: -1 from the first message and 0 from the
    // first bad place.
    EXPECT_EQ(log.at(LogLevel::Error),
        (std::vector<std::wstring>{handler + L"roundCount -1 below zero, message dropped",
            handler + L"place 0 out of range, message dropped"}));

    log.clear();
    logTime += tamsic::util::LogLimiter::INTERVAL_MILLISECONDS;
    other->update(STEP);
    // In the counted lines the digits become #, so -1 to -2900 share "-#". The totals leave out
    // the lines already written: 100 - 1 = 99 and 2900 - 1 = 2899. The place line is expected
    // first although the round counts began earlier.
    EXPECT_EQ(log.at(LogLevel::Error),
        (std::vector<std::wstring>{handler + L"place # out of range, message dropped - 99 lines from the host dropped",
            handler + L"roundCount -# below zero, message dropped - 2899 lines from the host dropped"}));
}

TEST_F(GameClientTest, KicksOfAnotherPlayerAndOfTheLocalOne)
{
    // Taken before the kick, because getLocalPlayer returns null afterwards. The pointer is good
    // for as long as the client itself exists.
    Player* const otherLocal = other->getLocalPlayer();
    // Sent by the host player's client. The request goes to the host, and both clients then learn
    // of the kick from it, so the wait covers both.
    own->sendKickRequest(bot->getId());
    ASSERT_TRUE(pumpUntil([&] { return own->getNumPlayers() == 2 && other->getNumPlayers() == 2; }));
    EXPECT_EQ(ownLog->lines.back(), L"removed Bot kicked");
    EXPECT_EQ(otherLog->lines.back(), L"removed Bot kicked");

    own->sendKickRequest(otherPlayer->getId());
    ASSERT_TRUE(pumpUntil([&] { return own->getNumPlayers() == 1 && other->getNumPlayers() == 1; }));
    EXPECT_EQ(ownLog->lines.back(), L"removed Other kicked");
    EXPECT_EQ(otherLog->lines.back(), L"removed Other kicked");
    // The kicked client has no local player any more, and its record stays readable for whoever took it.
    EXPECT_EQ(other->getLocalPlayer(), nullptr);
    EXPECT_EQ(otherLocal->getName(), L"Other");
    // The survivor moves to index 0; a removal leaves no gap in the list.
    EXPECT_EQ(own->getPlayerAt(0)->getName(), L"Own");
}

TEST_F(GameClientTest, ALeavingClientIsRemovedFromTheOthers)
{
    // Destroys the client without closing the host first. From here on steps() skips it, and only
    // the host player's client can be asked about the removal.
    other.reset();
    ASSERT_TRUE(pumpUntil([&] { return own->getNumPlayers() == 2; }));
    // Whether the host saw a closed or a lost connection depends on how far the goodbye got.
    EXPECT_EQ(ownLog->lines.back().rfind(L"removed Other", 0), 0u);
    EXPECT_EQ(ownLog->lines.back().find(L"kicked"), std::wstring::npos);
    // The fixture still shares ownership of the host's player object, so its id can be read after
    // the player has gone.
    EXPECT_EQ(own->getPlayerById(otherPlayer->getId()), nullptr);
}

TEST_F(GameClientTest, TheHostsLeaveMessageSaysWhetherTheConnectionWasLost)
{
    struct Case {
        const ServerPlayer* leaving;
        bool connectionLost;
        const wchar_t* line;
    };
    // A different player for each case, since a client can drop a player only once. Neither is the
    // bot, which deliver still needs for its fence. The host keeps both players; only the clients
    // are told that they left.
    const Case cases[] = {{ownPlayer.get(), false, L"removed Own"}, {otherPlayer.get(), true, L"removed Other lost"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connectionLost);
        NetworkMessage left(qv::msg::Game_PlayerLeft);
        left.writeInt8(static_cast<std::int8_t>(c.leaving->getId()));
        left.writeBool(c.connectionLost);
        deliver(left);
        EXPECT_EQ(ownLog->lines.back(), c.line);
        EXPECT_EQ(otherLog->lines.back(), c.line);
    }
}

TEST_F(GameClientTest, TheLocalRecordOutlivesItsRemovalAndTheModelDropsAGoneClient)
{
    // The model asks for its client through this callback, so resetting the client later makes it
    // return null instead of leaving the model with a stale pointer.
    qv::PuzzleModel model([this]() -> qv::GameClientLink* { return other.get(); });
    model.init(qv::BoardSettings{});
    model.fillBoard(7, 0.5f);
    // Guards the end of the test: with an empty queue, the final check that the queue is cleared
    // would prove nothing.
    ASSERT_TRUE(model.hasPendingActions());
    // Points into the client, so it may be read after the kick but not after the client is reset
    // below.
    Player* const record = other->getLocalPlayer();
    NetworkMessage kicked(qv::msg::Game_PlayerKicked);
    kicked.writeInt8(static_cast<std::int8_t>(otherPlayer->getId()));
    deliver(kicked);
    EXPECT_EQ(other->getLocalPlayer(), nullptr);

    // Lock messages without a local player do nothing; the record the model took is still there.
    NetworkMessage lock(qv::msg::Game_PlayerLockBoard);
    // False selects axis 0, the opposite of the record's 1, so a wrongly applied lock would be
    // visible on the kicked player's record.
    lock.writeBool(false);
    deliver(lock);
    // The host player's client still has a local player and takes the lock, which proves that the
    // message went out and was valid.
    EXPECT_TRUE(own->getLocalPlayer()->isBoardLocked());
    EXPECT_EQ(own->getLocalPlayer()->getBoardLockAxis(), 0);
    EXPECT_EQ(record->getBoardLockAxis(), 1);
    EXPECT_TRUE(model.isBoardLocked());

    // The game ends with actions still queued: the model lets go of the board and the queue.
    other.reset();
    otherLog.reset();
    // The first update that finds no client. It must drop the queue rather than play it, and a
    // model without a board reports itself as locked.
    model.update(STEP);
    EXPECT_EQ(model.getBoard(), nullptr);
    EXPECT_FALSE(model.hasPendingActions());
    EXPECT_TRUE(model.isBoardLocked());
}

TEST(GameClientJoinTest, AJoinThatCannotStartFailsOnceOnTheFirstUpdate)
{
    // Starts before the client is built, so lines written by the constructor are caught as well.
    LogCapture log;
    // With no host or port set, the join cannot begin.
    GameClient::Settings settings;
    settings.playerName = L"Nobody";
    GameClient client(settings);
    SignalLog signals(client);
    // The failure is held back until update, because nobody can connect to the signals while the
    // constructor is running.
    EXPECT_TRUE(signals.lines.empty());
    client.update(STEP);
    // The second update must add nothing, so the failure is told once and not on each step.
    client.update(STEP);
    EXPECT_EQ(signals.lines, (std::vector<std::wstring>{L"joinFailed 5"}));
    const auto errors = log.at(tamsic::util::LogLevel::Error);
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                  [](const std::wstring& line) {
                      return line.starts_with(L"GameClient::GameClient() - Unable to join network address: ");
                  }),
        1);
    EXPECT_EQ(client.getLocalPlayer(), nullptr);
}

namespace {

// A loopback port nobody answers on: held bound while the test runs and never served, so that no test
// running beside it can take the port and answer the join.
class SilentPort {
public:
    SilentPort() { m_transport.startup(1, 0); }
    // Reads back the port the transport really holds, so tests running side by side need not agree
    // on a fixed number.
    std::int32_t port() const { return m_transport.getInternalAddress().port; }

private:
    platform::net::Transport m_transport{testsupport::wallTime()};
};

} // namespace

// A join to a port nobody answers gives up within one connection timeout, through a facilitator or
// not, names the joiner's own address, and sends nothing on the connection that was never made.
TEST(GameClientJoinTest, AJoinToAClosedPortGivesUpWithinTheConnectionTimeout)
{
    constexpr std::uint32_t TIMEOUT_MS = 1500;
    // Stays in force for both cases and has to be set before the first client is built.
    const testsupport::ScopedConnectionTimeout setting(TIMEOUT_MS);
    struct Case {
        const char* what;
        tamsic::network::NetworkAddress facilitator;
    };
    const SilentPort host;
    const SilentPort facilitator;
    const std::vector<Case> cases{
        {"direct", tamsic::network::UNASSIGNED_NETWORK_ADDRESS},
        {"through a silent facilitator", {"127.0.0.1", facilitator.port()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        // Taken before the client is built, so the time spent in its constructor counts towards
        // the wait.
        const auto started = std::chrono::steady_clock::now();
        {
            GameClient::Settings settings;
            settings.host = "127.0.0.1";
            settings.port = host.port();
            settings.facilitator = c.facilitator;
            settings.playerName = L"Joiner";
            GameClient client(settings);
            SignalLog signals(client);
            // A crowded machine can hold the whole process still for a second or more; the time it was
            // held (each gap between two rounds beyond a normal round's) does not count against the join.
            auto lastRound = started;
            std::chrono::steady_clock::duration held{};
            const auto round = [&] {
                const auto now = std::chrono::steady_clock::now();
                // A gap of 520 ms between two rounds adds 500 to held, while one of 15 ms gives -5
                // and is raised to zero, so quick rounds cannot cancel out earlier stalls.
                held += std::max(now - lastRound - std::chrono::milliseconds(20), std::chrono::steady_clock::duration{});
                lastRound = now;
                client.update(STEP);
            };
            ASSERT_TRUE(testsupport::pumpUntil({round}, [&] { return !signals.lines.empty(); }));
            // The limit is 1500 + 700 = 2200 ms of time not held up. A second attempt would bring
            // the wait to about 3000 ms and fail the check.
            const auto waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started - held);
            EXPECT_EQ(signals.lines, (std::vector<std::wstring>{L"joinFailed 5"}));
            // One step of slack beyond the timeout, far below a second attempt.
            EXPECT_LT(waited.count(), TIMEOUT_MS + 700);
        }
        // Counted after the block above has destroyed the client, so lines written while it shuts
        // down are examined too.
        std::size_t failedLines = 0;
        for (const auto& line : log.lines()) {
            EXPECT_EQ(line.message.find(L"sendMessage() failed"), std::wstring::npos) << tamsic::util::toNarrow(line.message);
            // Matches the text exactly as the log writes it; a change of that wording would bring
            // the count below to zero.
            if (line.message.find(L" failed to connected to: 127.0.0.1:") == std::wstring::npos)
                continue;
            ++failedLines;
            // The joiner's own address, not the unassigned one.
            EXPECT_EQ(line.message.find(L"255.255.255.255"), std::wstring::npos) << tamsic::util::toNarrow(line.message);
            EXPECT_EQ(line.message.find(L"65536"), std::wstring::npos) << tamsic::util::toNarrow(line.message);
        }
        EXPECT_EQ(failedLines, 1u);
    }
}

namespace {

// The numbers are wider than some fields need and are not checked, so a test can state values that
// the client has to refuse. Leaving out the city gives -1, which is accepted.
struct Record {
    std::wstring name;
    std::int32_t id;
    std::int32_t slot;
    std::int32_t city = -1;
};

// Writes one player field by field, without a player object to limit the values. The fields must
// stay in the order the client reads them. If they drifted, the bad accepts would still be
// dropped, for the wrong reason, and only the valid accept at the end of the test would show it.
void writeRecord(NetworkMessage& m, const Record& r)
{
    m.writeWString(r.name);
    m.writeInt8(static_cast<std::int8_t>(r.id));
    m.writeInt32(r.slot);
    m.writeInt32(r.city);
    m.writeBool(false);
    for (const std::int32_t v : {100, 0, 0, 0, 0, 0})
        m.writeInt32(v);
    m.writeBool(false);
    m.writeBool(false);
    m.writeInt32(0);
}

} // namespace

TEST_F(GameClientTest, AcceptsWithBadCountsOrRecordsAreDropped)
{
    // Connected but never added to the host as a player, so the accepts it receives are the ones
    // this test writes.
    auto third = connect(L"Third", false);
    SignalLog thirdLog(*third);
    const auto connection = host->server.getSession()->findPlayerByName(L"Third");
    std::int32_t fence = 0;
    const auto sendToThird = [&](const NetworkMessage& message) {
        host->server.getSession()->sendGameMessageToPlayer(*connection, message, GameServer::SEND_MODE);
        NetworkMessage limit(qv::msg::Game_MaxNumPlayersChanged);
        // Runs 1, 2 and so on up to MAX_PLAYERS and then back to 1, so a fence differs from the
        // one before it. The limit is used because this client has no player records, which
        // deliver's fence would need.
        fence = fence % GameServer::MAX_PLAYERS + 1;
        limit.writeInt32(fence);
        host->server.getSession()->sendGameMessageToPlayer(*connection, limit, GameServer::SEND_MODE);
        const std::int32_t expected = fence;
        return testsupport::pumpUntil({[this] { host->server.update(STEP); }, [&] { third->update(STEP); }},
            [&] { return third->getMaxNumPlayers() == expected; });
    };
    // The count is given apart from the records, so that a message can claim more or fewer players
    // than it holds.
    const auto accept = [](std::int32_t limit, std::int32_t count, const std::vector<Record>& records,
                            std::int32_t locations = 0) {
        NetworkMessage m(qv::msg::Game_PlayerJoinAccepted);
        if (locations != 0) {
            // A location count that claims more than the payload holds.
            m.writeInt8(0);
            m.writeInt32(0);
            m.writeBool(false);
            m.writeBool(false);
            m.writeInt32(0);
            // The message ends here: the list is announced and none of its entries follow, so the
            // client has to refuse the count before relying on it.
            m.writeInt32(locations);
            return m;
        }
        const qv::GameSettingsRecord settings = testSettings();
        testsupport::writeGameSettings(settings, m);
        m.writeInt32(limit);
        m.writeInt32(count);
        for (const Record& r : records)
            writeRecord(m, r);
        return m;
    };
    struct Case {
        const char* what;
        NetworkMessage message;
    };
    // Where a case is about one value, the rest is kept valid. With limit 2 and count 3, for
    // example, all three records are present, so the limit alone is at fault.
    const std::vector<Case> cases = {
        {"no players", accept(6, 0, {})},
        {"more players than the limit", accept(2, 3, {{L"A", 1, 0}, {L"B", 2, 1}, {L"C", 3, 2}})},
        {"a huge player count", accept(6, 0x40000000, {{L"A", 1, 0}})},
        {"a negative player count", accept(6, -1, {{L"A", 1, 0}})},
        {"limit 0", accept(0, 1, {{L"A", 1, 0}})},
        {"limit 7", accept(7, 1, {{L"A", 1, 0}})},
        {"a huge location count", accept(6, 1, {}, 0x7fffffff)},
        {"fewer records than counted", accept(6, 2, {{L"A", 1, 0}})},
        {"globe slot 6", accept(6, 1, {{L"A", 1, 6}})},
        {"globe slot -1", accept(6, 1, {{L"A", 1, -1}})},
        {"a globe slot taken twice", accept(6, 2, {{L"A", 1, 3}, {L"B", 2, 3}})},
        {"an id repeated", accept(6, 2, {{L"A", 1, 0}, {L"B", 1, 1}})},
        {"city 12", accept(6, 1, {{L"A", 1, 0, 12}})},
        {"city -2", accept(6, 1, {{L"A", 1, 0, -2}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A second apart: each case's line is the first of its reason in its second.
        logTime += tamsic::util::LogLimiter::INTERVAL_MILLISECONDS;
        LogCapture log(LogLevel::Warning);
        ASSERT_TRUE(sendToThird(c.message));
        EXPECT_EQ(third->getNumPlayers(), 0u);
        EXPECT_EQ(third->getLocalPlayer(), nullptr);
        EXPECT_EQ(log.at(LogLevel::Warning).size(), 1u);
    }
    // Not even a failed join is signalled: the client is still waiting, which is what lets it take
    // the valid accept next.
    EXPECT_TRUE(thirdLog.lines.empty());

    // Bots' cities 10 and 11 are valid; the local player is the last record.
    ASSERT_TRUE(sendToThird(accept(6, 2, {{L"A", 1, 0, 11}, {L"B", 2, 5, 10}})));
    ASSERT_NE(third->getLocalPlayer(), nullptr);
    EXPECT_EQ(third->getLocalPlayer()->getName(), L"B");
    // B is last in the message and so becomes the local player, raised ahead of A. Slot 5 is also
    // the highest one taken, as 6 was refused above.
    EXPECT_EQ(thirdLog.lines, (std::vector<std::wstring>{L"joinAccepted", L"added B", L"added A"}));

    // The third client goes with the test: the host closes first, with all three answering.
    testsupport::PumpSteps all = steps();
    // The shared steps cover the host and the fixture's two clients, so this client needs a step
    // of its own to answer the goodbye.
    all.emplace_back([&] { third->update(STEP); });
    // Has to happen inside the test, because the third client is a local that is destroyed before
    // TearDown runs.
    EXPECT_TRUE(testsupport::closeAndFinishGoodbyes(*host->server.getSession(),
        {own->getSession().get(), other->getSession().get(), third->getSession().get()}, all));
}
