#include "MatchTestSupport.h"

#include "engine/core/ConfigFile.h"
#include "game/host/match/BaseGameModeServer.h"
#include "game/host/match/BotServerPlayer.h"
#include "game/shared/ChatLine.h"
#include "game/shared/DefaultGameModeStats.h"
#include "game/board/Board.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace matchtest;
using qv::BaseGameModeServer;
using qv::MatchPhase;
using qv::ServerPlayer;
using tamsic::network::NetworkMessage;
using testsupport::LogCapture;
using tamsic::util::LogLevel;

namespace {

// The least concrete mode: the base's rules with default statistics.
class FlowMode : public BaseGameModeServer {
public:
    FlowMode(const tamsic::util::ConfigFile& rules, std::int32_t rounds, bool singlePlayer,
        qv::GameModeType type = qv::GameModeType::Deathmatch)
        : BaseGameModeServer(rules, {.rounds = rounds, .singlePlayerGame = singlePlayer, .modifiers = 0x5}),
          m_type(type)
    {
    }
    qv::GameModeType getGameModeType() const override { return m_type; }
    void createStats() override { setStats(std::make_shared<qv::DefaultGameModeStats>(*getServer(), getServer()->damaged)); }
    bool isSelectableCity(std::int32_t city) const override { return city >= 0 && city <= 7; }
    void registerHandlers(qv::GameServer& server) override
    {
        journal.push_back("registerHandlers");
        BaseGameModeServer::registerHandlers(server);
    }
    void createGameSystems() override
    {
        journal.push_back("createGameSystems");
        BaseGameModeServer::createGameSystems();
    }
    void addBots(std::int32_t count, std::int32_t difficulty) override
    {
        journal.push_back("addBots");
        BaseGameModeServer::addBots(count, difficulty);
    }
    void killsEndRounds(bool on) { setKillsEndRounds(on); }

    std::vector<std::string> journal;

private:
    qv::GameModeType m_type;
};

// A player in the round after his countdown.
constexpr std::int32_t ACTIVE_IN_ROUND = qv::PLAYER_STATE_IN_ROUND | qv::DEFAULT_ACTIVE_PLAYER_STATE_FLAGS;

BaseGameModeServer::Timing quickTiming()
{
    BaseGameModeServer::Timing timing;
    timing.roundCountdown = 0.05f;
    timing.playerCountdown = 0.05f;
    timing.postGame = 1.5f;
    timing.roundRecord = 0.1f;
    return timing;
}

// The rules of a flow match, made before its host and gone after it.
struct FlowRules {
    tamsic::util::ConfigFile rules;
};

// A host with the flow mode and any number of clients, each with its own session.
struct Match : FlowRules, SessionMatch<FlowMode> {
    explicit Match(std::int32_t rounds = 2, std::int32_t maxPlayers = 3, bool singlePlayer = false,
        BaseGameModeServer::Timing timing = quickTiming(), qv::GameModeType type = qv::GameModeType::Deathmatch,
        std::int32_t startShield = 100)
        : SessionMatch(rules, std::make_shared<FlowMode>(withStartShield(rules, startShield), rounds, singlePlayer, type),
              settings(maxPlayers))
    {
        mode->setTiming(timing);
    }

    static const tamsic::util::ConfigFile& withStartShield(tamsic::util::ConfigFile& config, std::int32_t startShield)
    {
        config.setValue("StartShield", startShield);
        return config;
    }

    static qv::GameServer::Settings settings(std::int32_t maxPlayers)
    {
        qv::GameServer::Settings s = named(L"Flow", L"H\u00f6st");
        s.maxPlayers = maxPlayers;
        return s;
    }

    // Still pumped afterwards: his goodbye must leave his side.
    void leave(Client& client) { client.session.leave(); }

    bool pumpToPhase(MatchPhase phase)
    {
        return pumpUntil([&] { return mode->getPhase() == phase; });
    }
};

std::size_t count(const Client& client, std::string_view name)
{
    const auto names = client.names();
    return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
}

// The spectate codes a client was sent, in order (-1 arrives as 255).
std::vector<int> spectateCodes(const Client& client, qv::GameModeType type = qv::GameModeType::Deathmatch)
{
    std::vector<int> codes;
    for (const auto& [name, message] : client.received) {
        if (name != "Game_SpectateStateUpdate")
            continue;
        message.setReadPosition(0);
        EXPECT_EQ(static_cast<std::uint8_t>(message.readInt8()), qv::toWire(type));
        EXPECT_EQ(message.readInt32(), 0x5);
        message.readFloat();
        message.readInt8();
        codes.push_back(static_cast<std::uint8_t>(message.readInt8()));
    }
    return codes;
}

} // namespace

TEST(MatchFlowTest, AWholeMatchAsTheClientsSeeIt)
{
    Match match;
    EXPECT_EQ(match.mode->journal, (std::vector<std::string>{"registerHandlers", "createGameSystems"}));
    Client own;
    Client other;
    ASSERT_TRUE(match.join(own, L"Own", true));
    ASSERT_TRUE(match.join(other, L"Other"));
    ServerPlayer* const ownPlayer = match.player(L"Own");
    ServerPlayer* const otherPlayer = match.player(L"Other");
    EXPECT_EQ(ownPlayer->getGlobeSlot(), 0);
    EXPECT_EQ(otherPlayer->getGlobeSlot(), 2);
    EXPECT_EQ(match.mode->getNumQueuedPlayers(), 0u);
    ASSERT_TRUE(match.pumpUntil([&] { return !spectateCodes(other).empty(); }));
    EXPECT_EQ(spectateCodes(other), std::vector<int>{0});

    // Chat: relayed with the sender's id, without what would start a second line or turn it around, and
    // cut to what the chat's field takes; a line with nothing else in it is not relayed, nor an empty one.
    other.send(qv::msg::Game_ChatMessage, [](NetworkMessage& m) { m.writeWString(L""); });
    other.send(qv::msg::Game_ChatMessage, [](NetworkMessage& m) { m.writeWString(std::wstring(L"\r\n\0\u202E", 4)); });
    other.send(qv::msg::Game_ChatMessage, [](NetworkMessage& m) {
        m.writeWString(L"hall\u00f6\r\nOwn: \x1B[2Jfake\u202E" + std::wstring(200, L'x'));
    });
    ASSERT_TRUE(match.pumpUntil([&] { return own.last("Game_ChatMessage") != nullptr; }));
    EXPECT_EQ(count(own, "Game_ChatMessage"), 1u);
    const NetworkMessage* chat = own.last("Game_ChatMessage");
    EXPECT_EQ(static_cast<std::uint8_t>(chat->readInt8()), otherPlayer->getId());
    const std::wstring shown = L"hall\u00f6Own: [2Jfake";
    EXPECT_EQ(chat->readWString(), shown + std::wstring(qv::MAX_CHAT_LINE_LENGTH - shown.size(), L'x'));

    // City and ready changes in the lobby.
    other.send(qv::msg::Game_PlayerChangeCityRequest, [](NetworkMessage& m) { m.writeInt32(3); });
    match.ready(other);
    ASSERT_TRUE(match.pumpUntil([&] { return own.last("Game_PlayerChangedReady") && own.last("Game_PlayerChangedCity"); }));
    EXPECT_EQ(otherPlayer->getCity(), 3);

    // First round: countdown, then play.
    ASSERT_TRUE(match.startGame(own));
    EXPECT_EQ(match.mode->getPhase(), MatchPhase::InGame);
    ASSERT_TRUE(match.pumpUntil([&] { return otherPlayer->getStateFlags() == ACTIVE_IN_ROUND; }));
    EXPECT_FALSE(otherPlayer->isBoardLocked());
    const NetworkMessage* started = other.last("Game_GameRoundStarted");
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(static_cast<std::uint32_t>(started->readInt32()), match.mode->getBoardSeed());
    EXPECT_FALSE(started->readBool());
    EXPECT_EQ(count(other, "Game_GameRoundCountDownStarted"), 1u);

    // A kill ends the round on the next update; the round record, then the post game.
    otherPlayer->setHealth(0);
    EXPECT_TRUE(match.mode->isRoundOverPending());
    EXPECT_EQ(match.mode->getPhase(), MatchPhase::InGame);
    ASSERT_TRUE(match.pumpUntil([&] { return other.last("Game_GameRoundEnded") != nullptr; }));
    EXPECT_EQ(count(other, "Game_RoundProfileStats"), 1u);
    qv::DefaultGameModeStats clientStats;
    ASSERT_TRUE(clientStats.readRoundEnded(*other.last("Game_GameRoundEnded"), match.server).isValid());
    EXPECT_EQ(clientStats.getRoundCount(), 1);
    EXPECT_EQ(clientStats.getRounds(), 2);
    qv::PlayerRecord record;
    ASSERT_TRUE(clientStats.getPlayerRecord(otherPlayer->getId(), record));
    EXPECT_EQ(record.name, L"Other");
    EXPECT_EQ(record.city, 3);
    EXPECT_EQ(otherPlayer->getStateFlags() & qv::PLAYER_STATE_ROUND_RECORD, qv::PLAYER_STATE_ROUND_RECORD);
    ASSERT_TRUE(match.pumpUntil([&] { return other.last("Game_PostGameStarted") && own.last("Game_PostGameStarted"); }));
    EXPECT_EQ(match.mode->getPhase(), MatchPhase::PostGame);

    // The next round after the post game; the second ends the game once, then the game restarts.
    ASSERT_TRUE(match.pumpUntil([&] { return count(other, "Game_GameRoundStarted") == 2; }));
    // The countdown's updates go unreliably (the post game's start carries the time reliably), and
    // the transport may drop one on a loaded machine: only their bound is certain.
    EXPECT_LE(count(other, "Game_PostGameUpdate"), 2u); // the first step and once a second, not every step
    ASSERT_TRUE(match.pumpUntil([&] { return match.mode->isRoundLive() && match.mode->isRoundRunning(); }));
    ownPlayer->setHealth(0);
    ASSERT_TRUE(match.pumpUntil([&] { return other.last("Game_GameEnded") != nullptr; }));
    EXPECT_FALSE(match.mode->isGameStarted());
    ASSERT_TRUE(match.pumpUntil([&] { return other.last("Game_GameRestarted") != nullptr; }));
    EXPECT_EQ(match.mode->getPhase(), MatchPhase::Lobby);
    match.pumpFor(20);
    EXPECT_EQ(count(other, "Game_GameEnded"), 1u);
    EXPECT_EQ(count(own, "Game_GameEnded"), 1u);
    EXPECT_EQ(count(other, "Game_GameRoundEnded"), 2u);
    EXPECT_EQ(otherPlayer->getStateFlags(), qv::PLAYER_STATE_IN_LOBBY);
    EXPECT_FALSE(otherPlayer->isReady());

    // Each round start tells every player he plays; the post games say whether another round comes.
    EXPECT_EQ(spectateCodes(other), (std::vector<int>{0, 255, 255, 11, 255, 12, 0}));

    // A new game.
    ASSERT_TRUE(match.startGame(own));
    EXPECT_EQ(match.mode->getRoundsPlayed(), 1);
    EXPECT_EQ(count(other, "Game_GameRoundStarted"), 3u);
}

// A fourth player joins in the phase and later leaves: what he is shown, where he waits, what the
// others are told.
void lateJoinerAndLeaver(MatchPhase phase, const std::vector<int>& joinerCodes)
{
    BaseGameModeServer::Timing timing = quickTiming();
    timing.roundRecord = phase == MatchPhase::RoundRecord ? 1000.0f : 0.05f;
    timing.postGame = 1000.0f;
    Match match(3, 4, false, timing);
    Client own;
    Client other;
    Client third;
    Client late;
    ASSERT_TRUE(match.join(own, L"Own", true));
    ASSERT_TRUE(match.join(other, L"Other"));
    ASSERT_TRUE(match.join(third, L"Third"));
    if (phase != MatchPhase::Lobby) {
        ASSERT_TRUE(match.startGame(own));
        if (phase != MatchPhase::InGame) {
            match.player(L"Third")->setHealth(0);
            match.player(L"Other")->setHealth(0);
            ASSERT_TRUE(match.pumpToPhase(phase));
        }
    }
    const auto otherMessages = other.received.size();
    ASSERT_TRUE(match.join(late, L"Late"));
    ServerPlayer* const latePlayer = match.player(L"Late");
    ASSERT_TRUE(match.pumpUntil([&] { return other.last("Game_PlayerJoined") != nullptr; }));
    match.pumpFor(10);
    EXPECT_EQ(spectateCodes(late), joinerCodes);
    EXPECT_EQ(latePlayer->getStateFlags(), qv::PLAYER_STATE_IN_LOBBY);
    EXPECT_EQ(match.mode->isWaiting(latePlayer->getId()), phase != MatchPhase::Lobby);
    EXPECT_EQ(latePlayer->getGlobeSlot(), 1);
    EXPECT_GT(other.received.size(), otherMessages);

    if (phase == MatchPhase::InGame) {
        // Ready while the round runs: he enters it alone, with his own countdown.
        match.ready(late);
        ASSERT_TRUE(match.pumpUntil([&] { return late.last("Game_GameRoundCountDownStarted") != nullptr; }));
        const NetworkMessage* started = late.last("Game_GameRoundStarted");
        ASSERT_NE(started, nullptr);
        EXPECT_EQ(static_cast<std::uint32_t>(started->readInt32()), match.mode->getBoardSeed());
        EXPECT_TRUE(started->readBool());
        EXPECT_EQ(count(other, "Game_GameRoundStarted"), 1u);
        EXPECT_FALSE(match.mode->isWaiting(latePlayer->getId()));
        EXPECT_EQ(spectateCodes(late), std::vector<int>{255});
        ASSERT_TRUE(match.pumpUntil([&] { return latePlayer->getStateFlags() == ACTIVE_IN_ROUND; }));
    }

    // A leaver: everyone is told once, and his place is free again.
    const std::uint8_t lateId = latePlayer->getId();
    match.leave(late);
    ASSERT_TRUE(match.pumpUntil([&] { return other.last("Game_PlayerLeft") != nullptr; }));
    match.pumpFor(10);
    EXPECT_EQ(count(other, "Game_PlayerLeft"), 1u);
    EXPECT_EQ(static_cast<std::uint8_t>(other.last("Game_PlayerLeft")->readInt8()), lateId);
    EXPECT_EQ(match.server.getNumPlayers(), 3u);
    EXPECT_FALSE(match.mode->isWaiting(lateId));
    EXPECT_EQ(match.mode->findFreeGlobeSlot(4), 1);
}

TEST(MatchFlowTest, LateJoinerAndLeaverInTheLobby)
{
    lateJoinerAndLeaver(MatchPhase::Lobby, {0});
}

TEST(MatchFlowTest, LateJoinerAndLeaverInARunningRound)
{
    lateJoinerAndLeaver(MatchPhase::InGame, {});
}

TEST(MatchFlowTest, LateJoinerAndLeaverInTheRoundRecord)
{
    lateJoinerAndLeaver(MatchPhase::RoundRecord, {5});
}

TEST(MatchFlowTest, LateJoinerAndLeaverInThePostGame)
{
    lateJoinerAndLeaver(MatchPhase::PostGame, {5});
}

TEST(MatchFlowTest, ARoundEndsWhenItsLastPlayersDieTogetherOrLeave)
{
    Match match(5);
    Client own;
    Client other;
    ASSERT_TRUE(match.join(own, L"Own", true));
    ASSERT_TRUE(match.join(other, L"Other"));
    ASSERT_TRUE(match.startGame(own));

    // Both die in one step while kills do not check the round: the update still ends it.
    match.mode->killsEndRounds(false);
    match.player(L"Own")->setHealth(0);
    match.player(L"Other")->setHealth(0);
    EXPECT_FALSE(match.mode->isRoundOverPending());
    ASSERT_TRUE(match.pumpToPhase(MatchPhase::RoundRecord));
    EXPECT_TRUE(match.mode->isGameStarted());

    // The next round; the only other player leaves: the round ends and so does the game.
    ASSERT_TRUE(match.pumpUntil([&] { return match.mode->getRoundsPlayed() == 2 && match.mode->isRoundLive(); }));
    match.leave(other);
    ASSERT_TRUE(match.pumpUntil([&] { return own.last("Game_GameEnded") != nullptr; }));
    EXPECT_EQ(count(own, "Game_GameRoundEnded"), 2u);
    EXPECT_FALSE(match.mode->isGameStarted());
}

TEST(MatchFlowTest, BotsCountPlayersStillConnectingAndTakeNamesFromTheirPools)
{
    tamsic::util::ConfigFile names;
    Match match(1, 3);
    Client own;
    Client queued;
    ASSERT_TRUE(match.join(own, L"Own", true));
    ASSERT_TRUE(match.connect(queued, L"Queued"));
    EXPECT_EQ(match.mode->getNumQueuedPlayers(), 1u);

    const std::deque<std::wstring> medium = match.mode->getBotNames(1);
    EXPECT_EQ(medium.front(), L"BotNameMedium1");
    LogCapture log;
    for (const std::int32_t difficulty : {3, -1, 1, 1}) {
        own.send(qv::msg::Game_AddBotInGame, [difficulty](NetworkMessage& m) { m.writeInt32(difficulty); });
        queued.send(qv::msg::Game_AddBotInGame, [difficulty](NetworkMessage& m) { m.writeInt32(difficulty); });
    }
    match.pumpFor(30);
    // The queued player's four refusals: the first line, the rest counted against his connection.
    EXPECT_EQ(log.count(LogLevel::Warning, L"onAddBotInGame() - request from a sender who is not a player dropped"), 1u);
    // Room for one bot only: the queued player keeps his place.
    ASSERT_EQ(match.server.getNumPlayers(), 2u);
    ServerPlayer* const bot = match.server.getPlayerAt(1);
    EXPECT_TRUE(bot->isBot());
    EXPECT_EQ(bot->getName(), L"BotNameMedium1");
    EXPECT_EQ(bot->getCity(), 10);
    EXPECT_TRUE(bot->isReady());
    EXPECT_EQ(match.mode->getBotNames(1).front(), L"BotNameMedium2");
    ASSERT_TRUE(match.fullyConnect(queued, L"Queued"));
    std::set<std::int32_t> slots;
    for (std::size_t i = 0; i < match.server.getNumPlayers(); ++i)
        slots.insert(match.server.getPlayerAt(i)->getGlobeSlot());
    EXPECT_EQ(slots, (std::set<std::int32_t>{0, 2, 4}));

    // A kicked bot's name goes to the end of its pool.
    own.send(qv::msg::Game_PlayerKickRequest, [bot](NetworkMessage& m) { m.writeInt8(bot->getId()); });
    ASSERT_TRUE(match.pumpUntil([&] { return match.server.getNumPlayers() == 2; }));
    EXPECT_EQ(match.mode->getBotNames(1).back(), L"BotNameMedium1");

    // The easy names are shuffled, the others keep their order.
    std::vector<std::wstring> easy(match.mode->getBotNames(0).begin(), match.mode->getBotNames(0).end());
    std::sort(easy.begin(), easy.end());
    EXPECT_EQ(easy, (std::vector<std::wstring>{L"BotNameEasy1", L"BotNameEasy2", L"BotNameEasy3", L"BotNameEasy4",
                        L"BotNameEasy5"}));
    EXPECT_EQ(match.mode->getBotNames(2).front(), L"BotNameHard1");
}

TEST(MatchFlowTest, QueuedLeaversHoldNothingAndStrayRequestsChangeNothing)
{
    Match match(1, 2);
    Client own;
    Client queued;
    ASSERT_TRUE(match.join(own, L"Own", true));
    ASSERT_TRUE(match.connect(queued, L"Queued"));
    LogCapture log;

    // A queued player who leaves frees his place; a late report from him changes nothing.
    match.leave(queued);
    ASSERT_TRUE(match.pumpUntil([&] { return match.mode->getNumQueuedPlayers() == 0; }));
    EXPECT_EQ(match.server.getNumPlayers(), 1u);
    EXPECT_EQ(match.mode->findFreeGlobeSlot(2), 3);

    // Requests in the wrong phase or from others change nothing and are logged once each.
    log.clear();
    own.send(qv::msg::Game_PlayerFullyConnected, [](NetworkMessage&) {});
    own.send(qv::msg::Game_GameRestartRequest, [](NetworkMessage&) {});
    own.send(qv::msg::Game_GameRoundStartRequest, [](NetworkMessage&) {});
    match.pumpFor(20);
    EXPECT_EQ(log.count(LogLevel::Warning, L"onPlayerFullyConnected() - report from a sender who is not queued"), 1u);
    EXPECT_EQ(log.count(LogLevel::Error, L"invalid request, game has not started yet."), 1u);
    EXPECT_EQ(log.count(LogLevel::Error, L"invalid request, game is not a single player game."), 1u);
    EXPECT_EQ(match.server.getNumPlayers(), 1u);
    EXPECT_FALSE(match.mode->isGameStarted());
}

TEST(MatchFlowTest, GlobeSlotsFollowThePlayerLimit)
{
    Match match(1, 6);
    struct Case {
        std::int32_t limit;
        std::int32_t slot;
    };
    for (const Case& c : {Case{0, -1}, Case{1, 0}, Case{2, 0}, Case{3, 0}, Case{4, 0}, Case{6, 0}, Case{7, -1}}) {
        SCOPED_TRACE(c.limit);
        EXPECT_EQ(match.mode->findFreeGlobeSlot(c.limit), c.slot);
    }
    Client own;
    ASSERT_TRUE(match.join(own, L"Own", true));
    match.mode->addBots(1, 0);
    // Limit 4 with slots 0 and 3 taken: 4, then 1.
    EXPECT_EQ(match.mode->findFreeGlobeSlot(4), 4);
    match.mode->addBots(1, 0);
    EXPECT_EQ(match.mode->findFreeGlobeSlot(4), 1);
    match.mode->addBots(5, 2);
    EXPECT_EQ(match.server.getNumPlayers(), 6u);
    EXPECT_EQ(match.mode->findFreeGlobeSlot(6), -1);
}

TEST(MatchFlowTest, SessionValuesAndTheLobbyStateOfTheHost)
{
    struct Case {
        qv::GameModeType type;
        bool singlePlayer;
        const char* gameMode;
        const char* isSinglePlayer;
    };
    for (const Case& c : {Case{qv::GameModeType::Deathmatch, false, "0", "0"}, Case{qv::GameModeType::Tutorial, true, "3", "1"}}) {
        SCOPED_TRACE(c.gameMode);
        Match match(1, 6, c.singlePlayer, quickTiming(), c.type);
        std::map<std::string, std::string> values;
        match.mode->writeSessionValues(values);
        EXPECT_EQ(values, (std::map<std::string, std::string>{{"modifiers", "5"}, {"gameMode", c.gameMode},
                              {"isSinglePlayerGame", c.isSinglePlayer}, {"acceptingJoinRequests", "1"},
                              {"playerName", "H\xc3\xb6st"}}));
    }

    // A full lobby is told to the host; when a player goes, the next update tells him there is room.
    Match match(1, 3);
    Client own;
    Client other;
    ASSERT_TRUE(match.join(own, L"Own", true));
    ASSERT_TRUE(match.join(other, L"Other"));
    match.mode->addBots(1, 0);
    ASSERT_TRUE(match.pumpUntil([&] { return spectateCodes(own).size() == 4; }));
    EXPECT_EQ(spectateCodes(own), (std::vector<int>{0, 0, 0, 2}));
    match.leave(other);
    ASSERT_TRUE(match.pumpUntil([&] { return spectateCodes(own).size() == 5; }));
    EXPECT_EQ(spectateCodes(own).back(), 0);
}

TEST(MatchFlowTest, AHostRestartShowsTheOthersCodeTenAndEndsTheGame)
{
    Match match(3);
    Client own;
    Client other;
    ASSERT_TRUE(match.join(own, L"Own", true));
    ASSERT_TRUE(match.join(other, L"Other"));
    ASSERT_TRUE(match.startGame(own));
    LogCapture log;
    other.send(qv::msg::Game_GameRestartRequest, [](NetworkMessage&) {});
    own.send(qv::msg::Game_GameRestartRequest, [](NetworkMessage&) {});
    own.send(qv::msg::Game_GameRestartRequest, [](NetworkMessage&) {});
    ASSERT_TRUE(match.pumpUntil([&] { return other.last("Game_GameRestarted") != nullptr; }));
    EXPECT_EQ(log.count(LogLevel::Error, L"onGameRestartRequest() - invalid request, player is not host."), 1u);
    EXPECT_EQ(log.count(LogLevel::Warning, L"onGameRestartRequest() - repeated request dropped"), 1u);
    EXPECT_EQ(count(other, "Game_GameEnded"), 1u);
    EXPECT_EQ(count(other, "Game_GameRoundStarted"), 1u);
    const std::vector<int> otherCodes = spectateCodes(other);
    EXPECT_EQ(std::count(otherCodes.begin(), otherCodes.end(), 10), 2);
    const std::vector<int> ownCodes = spectateCodes(own);
    EXPECT_EQ(std::count(ownCodes.begin(), ownCodes.end(), 10), 0);
    EXPECT_FALSE(match.mode->hasHostRestarted());
}

TEST(MatchFlowTest, ASinglePlayerGameWaitsInItsPostGameForTheHost)
{
    Match match(2, 6, true, quickTiming(), qv::GameModeType::Tutorial);
    Client own;
    ASSERT_TRUE(match.join(own, L"Own", true));
    match.mode->addBots(1, 0);
    ServerPlayer* const bot = match.server.getPlayerAt(1);
    ASSERT_TRUE(match.startGame(own));
    bot->setHealth(0);
    ASSERT_TRUE(match.pumpToPhase(MatchPhase::PostGame));
    match.pumpFor(100);
    EXPECT_EQ(match.mode->getPhase(), MatchPhase::PostGame);
    EXPECT_EQ(count(own, "Game_PostGameUpdate"), 0u);
    const NetworkMessage* postGame = own.last("Game_PostGameStarted");
    ASSERT_NE(postGame, nullptr);
    EXPECT_EQ(postGame->readFloat(), 0.0f);

    // The host's client asks for the next round, and after the last one for a new game.
    own.send(qv::msg::Game_GameRoundStartRequest, [](NetworkMessage&) {});
    ASSERT_TRUE(match.pumpUntil([&] { return match.mode->getRoundsPlayed() == 2 && match.mode->isRoundLive(); }));
    EXPECT_EQ(count(own, "Game_GameRoundStarted"), 2u);
    bot->setHealth(0);
    ASSERT_TRUE(match.pumpToPhase(MatchPhase::PostGame));
    EXPECT_EQ(count(own, "Game_GameEnded"), 1u);
    own.send(qv::msg::Game_GameRoundStartRequest, [](NetworkMessage&) {});
    ASSERT_TRUE(match.pumpUntil([&] { return own.last("Game_GameRestarted") != nullptr; }));
    match.pumpFor(10);
    EXPECT_EQ(count(own, "Game_GameEnded"), 1u);
    // A single-player lobby is always shown as full; the host gets no lobby-state updates.
    EXPECT_EQ(spectateCodes(own, qv::GameModeType::Tutorial), (std::vector<int>{2, 255, 255, 255, 2}));
}

TEST(MatchFlowTest, TheStartShieldComesBackOnceAfterADelayInTheRound)
{
    for (const std::int32_t startShield : {0, 50}) {
        SCOPED_TRACE(startShield);
        Match match(2, 3, false, quickTiming(), qv::GameModeType::Deathmatch, startShield);
        Client own;
        Client other;
        ASSERT_TRUE(match.join(own, L"Own", true));
        ASSERT_TRUE(match.join(other, L"Other"));
        ASSERT_TRUE(match.startGame(own));
        ServerPlayer* const player = match.player(L"Other");
        EXPECT_EQ(player->getShield(), startShield);
        // Well within the shortest delay: the shield is raised again later, once.
        player->setShield(10);
        // Steps enough for the longest delay, 3.5 seconds of play.
        match.pumpFor(240);
        EXPECT_EQ(player->getShield(), startShield == 0 ? 10 : startShield);
        EXPECT_EQ(player->getMaxShield(), 100);
    }
}

TEST(MatchFlowTest, AStoppedSeedClockStillFindsASeedWithoutAReadyCombo)
{
    // The first seed whose board, filled at once, holds a combo: the clock stops on it.
    qv::BoardSettings board;
    board.isServer = true;
    std::uint32_t stopped = 1;
    for (;; ++stopped) {
        qv::Board scratch(board);
        scratch.setSeed(stopped);
        scratch.fillImmediately();
        if (scratch.hasCombo())
            break;
    }
    Match match;
    match.mode->setSeedClock([stopped] { return stopped; });
    Client own;
    ASSERT_TRUE(match.join(own, L"Own", true));
    match.mode->addBots(1, 0);
    ASSERT_TRUE(match.startGame(own));
    EXPECT_GT(match.mode->getBoardSeed(), stopped);
    qv::Board dealt(board);
    dealt.setSeed(match.mode->getBoardSeed());
    dealt.fillImmediately();
    EXPECT_FALSE(dealt.hasCombo());
}
