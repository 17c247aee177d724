#include "MatchTestSupport.h"

#include "game/shared/BaseGameModeStats.h"
#include "game/shared/DPChallengeStartedPayload.h"
#include "game/shared/DeathmatchGameModeStats.h"
#include "game/shared/DefaultGameModeStats.h"
#include "game/shared/GameRoundEndedPayload.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace matchtest;
using qv::DeathmatchGameModeStats;
using qv::DeathmatchRecord;
using qv::PlayerRecord;
using qv::ScorePair;
using tamsic::network::NetworkMessage;

namespace {

constexpr std::int32_t IN_ROUND = qv::PLAYER_STATE_IN_ROUND;

// A host whose players are bots named A, B, C ... in the round, with Deathmatch statistics owned
// by the server.
struct StatsHost {
    explicit StatsHost(int players)
    {
        for (int i = 0; i < players; ++i) {
            auto bot = std::make_shared<TestBot>(host.server, host.config, std::wstring(1, wchar_t(L'A' + i)));
            host.server.addPlayer(bot);
            bots.push_back(bot);
            stats.addPlayer(*bot);
        }
        stats.startGame(3);
        stats.startRound();
        for (const auto& bot : bots)
            bot->setStateFlags(IN_ROUND);
    }

    std::uint8_t id(int index) const { return bots[static_cast<std::size_t>(index)]->getId(); }
    // A hit through the server's signal, with the target's health after it.
    void hit(int attacker, int target, std::int32_t healthDamage, std::int32_t health)
    {
        bots[static_cast<std::size_t>(target)]->setHealth(health);
        host.server.damaged.emit(id(attacker), id(target), healthDamage, health, 0, 0);
    }
    void kill(int attacker, int target) { hit(attacker, target, 100, 0); }
    std::int32_t place(int index) const
    {
        PlayerRecord record;
        EXPECT_TRUE(stats.getPlayerRecord(id(index), record));
        return record.place;
    }
    DeathmatchRecord figures(int index) const
    {
        DeathmatchRecord record;
        EXPECT_TRUE(stats.getPlayerStats(id(index), record));
        return record;
    }
    std::vector<std::int32_t> places() const
    {
        std::vector<std::int32_t> out;
        for (std::size_t i = 0; i < bots.size(); ++i)
            out.push_back(place(static_cast<int>(i)));
        return out;
    }

    Host host;
    std::vector<std::shared_ptr<TestBot>> bots;
    DeathmatchGameModeStats stats{host.server, host.server.damaged};
};

} // namespace

namespace {

// The host's round-end message of these statistics, as its round end sends it.
NetworkMessage roundEnded(qv::BaseGameModeStats& stats)
{
    return stats.roundEndedMessage();
}

// A client's statistics take a round-end message of the host's game; false when they refuse it.
bool takeRoundEnded(qv::BaseGameModeStats& stats, const NetworkMessage& message, const qv::GameNetBase& game)
{
    return stats.readRoundEnded(message, game).isValid();
}

std::vector<std::uint8_t> bytesOf(const NetworkMessage& message)
{
    return {message.getData(), message.getData() + message.getDataSize()};
}

// One player's entry of the round-end message, written field by field.
struct EntryByHand {
    std::uint8_t id;
    const wchar_t* name;
    std::int32_t city;
    std::int32_t place;
    std::int32_t reservedB;
    bool active;
};

void writeEntry(NetworkMessage& m, const EntryByHand& entry)
{
    m.writeInt8(entry.id);
    m.writeWString(entry.name);
    m.writeInt32(entry.city);
    m.writeInt32(entry.place);
    m.writeInt32(0);
    m.writeInt32(entry.reservedB);
    m.writeBool(entry.active);
}

void writeScorePair(NetworkMessage& m)
{
    m.writeInt32(-1);
    m.writeInt32(0);
}

} // namespace

// The round-end message carries the bytes it always has, field by field as below: the round count, the
// rounds and the count of entries; each entry's id, name, city, place, two reserved numbers, the active
// bit, in a deathmatch the player's kills, deaths, longest life, longest time dead, sudden-death
// winner bit and sudden-death kills, then his score pair; a deathmatch's message ends with the
// sudden-death bit. A client reads these bytes into the same values.
TEST(GameModeStatsTest, TheRoundEndCarriesTheBytesItAlwaysHas)
{
    // A deathmatch: A kills B, who waits half a second for his respawn; A and C reach sudden
    // death, where A kills C.
    StatsHost h(3);
    const std::int32_t cities[] = {2, 4, 7};
    for (int i = 0; i < 3; ++i)
        h.bots[static_cast<std::size_t>(i)]->setCity(cities[i]);
    h.stats.update(1.5f);
    h.kill(0, 1);
    h.stats.update(0.5f);
    h.stats.onPlayerRespawned(*h.bots[1]);
    h.bots[1]->setHealth(100);
    h.bots[0]->setInSuddenDeath(true);
    h.bots[2]->setInSuddenDeath(true);
    h.stats.setSuddenDeath();
    h.kill(0, 2);
    h.stats.endRound();
    const NetworkMessage deathmatch = roundEnded(h.stats);

    NetworkMessage byHand(qv::msg::Game_GameRoundEnded);
    byHand.writeInt32(1);
    byHand.writeInt32(3);
    byHand.writeInt32(3);
    const struct {
        EntryByHand entry;
        std::int32_t kills;
        std::int32_t deaths;
        float longestLife;
        float longestTimeDead;
        bool winner;
        std::int32_t suddenDeathKills;
    } players[] = {
        {{h.id(0), L"A", 2, 1, 0, true}, 1, 0, 2.0f, 0.0f, true, 1},
        {{h.id(1), L"B", 4, 3, 0, true}, 0, 1, 1.5f, 0.5f, false, 0},
        {{h.id(2), L"C", 7, 2, 0, true}, 0, 0, 2.0f, 0.0f, false, 0},
    };
    for (const auto& player : players) {
        writeEntry(byHand, player.entry);
        byHand.writeInt32(player.kills);
        byHand.writeInt32(player.deaths);
        byHand.writeFloat(player.longestLife);
        byHand.writeFloat(player.longestTimeDead);
        byHand.writeBool(player.winner);
        byHand.writeInt32(player.suddenDeathKills);
        writeScorePair(byHand);
    }
    byHand.writeBool(true);
    EXPECT_EQ(bytesOf(deathmatch), bytesOf(byHand));

    DeathmatchGameModeStats client;
    ASSERT_TRUE(takeRoundEnded(client, byHand, h.host.server));
    EXPECT_EQ(client.getRoundCount(), 1);
    EXPECT_EQ(client.getRounds(), 3);
    EXPECT_TRUE(client.wasSuddenDeath());
    for (const auto& player : players) {
        SCOPED_TRACE(player.entry.name);
        PlayerRecord record;
        ASSERT_TRUE(client.getPlayerRecord(player.entry.id, record));
        EXPECT_EQ(record.name, player.entry.name);
        EXPECT_EQ(record.city, player.entry.city);
        EXPECT_EQ(record.place, player.entry.place);
        EXPECT_TRUE(record.active);
        EXPECT_TRUE(record.waiting);
        DeathmatchRecord figures;
        ASSERT_TRUE(client.getPlayerStats(player.entry.id, figures));
        EXPECT_EQ(figures.kills, player.kills);
        EXPECT_EQ(figures.deaths, player.deaths);
        EXPECT_EQ(figures.longestLife, player.longestLife);
        EXPECT_EQ(figures.longestTimeDead, player.longestTimeDead);
        EXPECT_EQ(figures.suddenDeathWinner, player.winner);
        EXPECT_EQ(figures.suddenDeathKills, player.suddenDeathKills);
        ScorePair score;
        ASSERT_TRUE(client.getPlayerScore(player.entry.id, score));
        EXPECT_EQ(score.first, -1);
        EXPECT_EQ(score.second, 0);
    }

    // The tutorial's statistics: no figures and no sudden-death bit; one who came after the round
    // started is not active and keeps the reserved number of a new record.
    Host host;
    qv::DefaultGameModeStats tutorial{host.server, host.server.damaged};
    std::vector<std::shared_ptr<TestBot>> bots;
    for (const wchar_t* name : {L"Ann", L"Late"}) {
        bots.push_back(std::make_shared<TestBot>(host.server, host.config, name));
        host.server.addPlayer(bots.back());
        bots.back()->setCity(5);
    }
    tutorial.addPlayer(*bots[0]);
    tutorial.startGame(2);
    tutorial.startRound();
    tutorial.addPlayer(*bots[1]);
    tutorial.endRound();
    NetworkMessage tutorialByHand(qv::msg::Game_GameRoundEnded);
    tutorialByHand.writeInt32(1);
    tutorialByHand.writeInt32(2);
    tutorialByHand.writeInt32(2);
    const EntryByHand entries[] = {
        {bots[0]->getId(), L"Ann", 5, -1, 0, true}, {bots[1]->getId(), L"Late", 5, -1, -1, false}};
    for (const EntryByHand& entry : entries) {
        writeEntry(tutorialByHand, entry);
        writeScorePair(tutorialByHand);
    }
    EXPECT_EQ(bytesOf(roundEnded(tutorial)), bytesOf(tutorialByHand));

    qv::DefaultGameModeStats tutorialClient;
    ASSERT_TRUE(takeRoundEnded(tutorialClient, tutorialByHand, host.server));
    EXPECT_EQ(tutorialClient.getRoundCount(), 1);
    EXPECT_EQ(tutorialClient.getRounds(), 2);
    for (const EntryByHand& entry : entries) {
        PlayerRecord record;
        ASSERT_TRUE(tutorialClient.getPlayerRecord(entry.id, record));
        EXPECT_EQ(record.name, entry.name);
        EXPECT_EQ(record.city, entry.city);
        EXPECT_EQ(record.reservedB, entry.reservedB);
        EXPECT_EQ(record.active, entry.active);
        EXPECT_TRUE(tutorialClient.hasPlayerRecord(entry.id));
    }
}

TEST(GameModeStatsTest, PlacesAsOneTable)
{
    struct Case {
        const char* name;
        int players;
        std::function<void(StatsHost&)> play;
        std::vector<std::int32_t> places;
    };
    const std::vector<Case> cases = {
        {"equal figures share a place, the next different one gets the next", 3,
            [](StatsHost& h) {
                h.kill(0, 2);
                h.bots[2]->setHealth(100);
                h.kill(1, 2);
                h.bots[2]->setHealth(100);
            },
            {1, 1, 2}},
        {"more kills beat fewer deaths", 3,
            [](StatsHost& h) {
                h.kill(0, 2);
                h.bots[2]->setHealth(100);
                for (int i = 0; i < 2; ++i) {
                    h.kill(2, 0);
                    h.bots[0]->setHealth(100);
                }
            },
            {2, 3, 1}},
        {"at equal kills the longer life comes first", 2,
            [](StatsHost& h) {
                h.stats.update(1.0f);
                h.kill(0, 1);
                h.bots[1]->setHealth(100);
                h.stats.update(2.0f);
                h.kill(1, 0);
                h.bots[0]->setHealth(100);
            },
            {1, 2}},
        {"sudden death: survivor 1, last eliminated 2, the dead one -1, the rest from 3", 4,
            [](StatsHost& h) {
                h.kill(3, 0);
                for (int i = 0; i < 3; ++i)
                    h.bots[static_cast<std::size_t>(i)]->setInSuddenDeath(true);
                h.stats.setSuddenDeath();
                h.kill(2, 1);
            },
            {-1, 2, 1, 3}},
        {"a fall of sudden death without a killing blow (a drain) is placed all the same", 3,
            [](StatsHost& h) {
                h.bots[0]->setInSuddenDeath(true);
                h.bots[1]->setInSuddenDeath(true);
                h.stats.setSuddenDeath();
                h.stats.endStep();
                h.bots[0]->setHealth(0);
                h.stats.endStep();
            },
            {2, 1, 3}},
        {"two falls in one step of sudden death share their place", 4,
            [](StatsHost& h) {
                for (int i = 0; i < 3; ++i)
                    h.bots[static_cast<std::size_t>(i)]->setInSuddenDeath(true);
                h.stats.setSuddenDeath();
                h.stats.endStep();
                h.kill(0, 2);
                h.stats.endStep();
                // A kills B, and falls himself in the same step (a drain).
                h.kill(0, 1);
                h.bots[0]->setHealth(0);
            },
            {1, 1, 2, 3}},
        {"a second killing blow on a fallen player is no second fall", 3,
            [](StatsHost& h) {
                for (int i = 0; i < 3; ++i)
                    h.bots[static_cast<std::size_t>(i)]->setInSuddenDeath(true);
                h.stats.setSuddenDeath();
                h.kill(0, 2);
                h.stats.endStep();
                h.kill(1, 2);
                h.stats.endStep();
                h.kill(0, 1);
            },
            {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatsHost h(c.players);
        c.play(h);
        h.stats.endRound();
        roundEnded(h.stats);
        EXPECT_EQ(h.places(), c.places);
    }
}

TEST(GameModeStatsTest, OnlyKillingBlowsCountAndSuddenDeathKillsApart)
{
    StatsHost h(2);
    h.hit(0, 1, 30, 70);
    h.hit(0, 1, 0, 0);
    EXPECT_EQ(h.figures(0).kills, 0);
    EXPECT_EQ(h.figures(1).deaths, 0);

    h.bots[1]->setHealth(100);
    h.kill(0, 1);
    EXPECT_EQ(h.figures(0).kills, 1);
    EXPECT_EQ(h.figures(1).deaths, 1);

    h.bots[1]->setHealth(100);
    h.bots[1]->setInSuddenDeath(true);
    h.stats.setSuddenDeath();
    h.kill(0, 1);
    EXPECT_EQ(h.figures(0).kills, 1);
    EXPECT_EQ(h.figures(1).deaths, 1);
    EXPECT_EQ(h.figures(0).suddenDeathKills, 1);

    // A player outside the round neither kills nor dies.
    h.bots[1]->setStateFlags(qv::PLAYER_STATE_IN_LOBBY);
    h.kill(0, 1);
    EXPECT_EQ(h.figures(0).suddenDeathKills, 1);
}

TEST(GameModeStatsTest, ReadinessCountsOnlyWhileTheRoundRunsAndTimeIsLeft)
{
    StatsHost h(2);
    PlayerRecord record;
    h.stats.startRound();
    h.stats.setTimeUp();
    ASSERT_TRUE(h.stats.getPlayerRecord(h.id(0), record));
    EXPECT_TRUE(record.active); // the round start marks everyone
    h.bots.push_back(std::make_shared<TestBot>(h.host.server, h.host.config, L"Late"));
    h.stats.addPlayer(*h.bots.back());
    h.stats.onPlayerReady(*h.bots.back());
    ASSERT_TRUE(h.stats.getPlayerRecord(h.bots.back()->getId(), record));
    EXPECT_FALSE(record.active);

    qv::DefaultGameModeStats plain;
    plain.addPlayer(*h.bots.back());
    plain.startRound();
    plain.endRound();
    plain.addPlayer(*h.bots[0]);
    plain.onPlayerReady(*h.bots[0]);
    ASSERT_TRUE(plain.getPlayerRecord(h.bots[0]->getId(), record));
    EXPECT_FALSE(record.active);
}

TEST(GameModeStatsTest, TheRoundEndReadsBackIdenticallyOnTheClient)
{
    StatsHost h(3);
    h.bots[1]->setCity(4);
    h.stats.update(1.5f);
    h.kill(0, 1);
    h.stats.update(0.5f);
    h.stats.onPlayerRespawned(*h.bots[1]);
    h.bots[1]->setHealth(100);
    h.stats.endRound();

    DeathmatchGameModeStats client;
    ASSERT_TRUE(takeRoundEnded(client, roundEnded(h.stats), h.host.server));
    EXPECT_EQ(client.getRoundCount(), 1);
    EXPECT_EQ(client.getRounds(), 3);
    EXPECT_FALSE(client.wasSuddenDeath());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        PlayerRecord sent;
        PlayerRecord got;
        ASSERT_TRUE(h.stats.getPlayerRecord(h.id(i), sent));
        ASSERT_TRUE(client.getPlayerRecord(h.id(i), got));
        EXPECT_EQ(got.name, sent.name);
        EXPECT_EQ(got.city, sent.city);
        EXPECT_EQ(got.place, sent.place);
        EXPECT_EQ(got.reservedA, sent.reservedA);
        EXPECT_EQ(got.reservedB, sent.reservedB);
        EXPECT_EQ(got.active, sent.active);
        EXPECT_FALSE(sent.waiting);
        EXPECT_TRUE(got.waiting);
        DeathmatchRecord sentFigures = h.figures(i);
        DeathmatchRecord gotFigures;
        ASSERT_TRUE(client.getPlayerStats(h.id(i), gotFigures));
        EXPECT_EQ(gotFigures.kills, sentFigures.kills);
        EXPECT_EQ(gotFigures.deaths, sentFigures.deaths);
        EXPECT_EQ(gotFigures.longestLife, sentFigures.longestLife);
        EXPECT_EQ(gotFigures.longestTimeDead, sentFigures.longestTimeDead);
        ScorePair score;
        ASSERT_TRUE(client.getPlayerScore(h.id(i), score));
        EXPECT_EQ(score.first, -1);
        EXPECT_TRUE(client.hasPlayerRecord(h.id(i)));
    }
    PlayerRecord record;
    ASSERT_TRUE(client.getPlayerRecord(h.id(1), record));
    EXPECT_EQ(record.city, 4);
    DeathmatchRecord victim;
    ASSERT_TRUE(client.getPlayerStats(h.id(1), victim));
    EXPECT_FLOAT_EQ(victim.longestLife, 1.5f);
    EXPECT_FLOAT_EQ(victim.longestTimeDead, 0.5f);
    EXPECT_EQ(h.places(), (std::vector<std::int32_t>{1, 3, 2}));
}

// The score board shows the names the round end carries: a client cleans them as a host cleans a joiner's.
TEST(GameModeStatsTest, TheNamesOfARoundEndAreCleanedOnTheClient)
{
    StatsHost h(1);
    const auto named = std::make_shared<TestBot>(h.host.server, h.host.config, L"E\n[9]\u202Ex\x9B");
    h.host.server.addPlayer(named);
    h.stats.addPlayer(*named);
    DeathmatchGameModeStats client;
    ASSERT_TRUE(takeRoundEnded(client, roundEnded(h.stats), h.host.server));
    PlayerRecord got;
    ASSERT_TRUE(client.getPlayerRecord(named->getId(), got));
    EXPECT_EQ(got.name, L"E[9]x");
}

// A round end that claims more entries than a game holds, or is cut short anywhere, is refused whole:
// the reader names why, and nothing of it is taken.
TEST(GameModeStatsTest, ARoundEndThatDoesNotReadWholeIsRefusedWhole)
{
    StatsHost h(2);
    DeathmatchGameModeStats client;
    ASSERT_TRUE(takeRoundEnded(client, roundEnded(h.stats), h.host.server));
    h.stats.startRound();
    h.kill(0, 1);
    h.stats.endRound();
    const NetworkMessage second = roundEnded(h.stats);

    const auto claiming = [](std::int32_t count) {
        NetworkMessage hostile(qv::msg::Game_GameRoundEnded);
        hostile.writeInt32(9);
        hostile.writeInt32(9);
        hostile.writeInt32(count);
        hostile.writeInt8(200); // one short entry, far fewer than the count claims
        return hostile;
    };
    const struct {
        const char* name;
        NetworkMessage message;
        std::string reason;
    } cases[] = {
        {"a negative count", claiming(-1), "players: a count of -1 is below zero"},
        {"more than a game holds", claiming(7), "players: a count of 7 is more than the record takes"},
        {"far more", claiming(1000000), "players: a count of 1000000 is more than the record takes"},
        {"fewer entries than the count", claiming(3), "cut short at name"},
        {"the next round without its last byte",
            NetworkMessage(second.getId(), 0, 0, second.getData(), second.getDataSize() - 1), "cut short at second"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(client.readRoundEnded(c.message, h.host.server).getReason(), c.reason);
        EXPECT_EQ(client.getRoundCount(), 1);
        EXPECT_EQ(client.getNumRecords(), 2u);
        DeathmatchRecord figures;
        ASSERT_TRUE(client.getPlayerStats(h.id(0), figures));
        EXPECT_EQ(figures.kills, 0);
    }
}

// A hostile host's round end may read whole and still hold what no game can have: a count or a time
// below zero, a place beyond the players a match takes, a part of a player who is not in the game or a
// second part of one, bytes after the payload. Each is refused with why, and nothing of it is taken.
TEST(GameModeStatsTest, ARoundEndHoldingWhatNoGameCanHaveIsRefused)
{
    StatsHost h(2);
    DeathmatchGameModeStats client;
    ASSERT_TRUE(takeRoundEnded(client, roundEnded(h.stats), h.host.server));
    const auto part = [&h](int index) {
        qv::RoundPlayerStatsRecord<qv::RoundStatsForm::Deathmatch> player;
        player.id = h.id(index);
        player.record.name = L"A";
        player.record.place = 1;
        return player;
    };
    using Payload = qv::DeathmatchRoundEndedPayload;
    const auto changed = [&part](const std::function<void(Payload&)>& change) {
        Payload payload;
        payload.roundCount = 2;
        payload.rounds = 3;
        payload.players = {part(0), part(1)};
        change(payload);
        return qv::makeMessage(payload);
    };
    const auto withBytesAfter = [&changed] {
        NetworkMessage message = changed([](Payload&) {});
        message.writeInt32(0);
        return message;
    };
    const std::uint8_t stranger = 200;
    const struct {
        const char* name;
        NetworkMessage message;
        std::string reason;
    } cases[] = {
        {"kills far below zero", changed([](Payload& p) { p.players[0].figures.kills = INT32_MIN; }),
            "kills -2147483648 below zero"},
        {"deaths below zero", changed([](Payload& p) { p.players[1].figures.deaths = -1; }), "deaths -1 below zero"},
        {"sudden-death kills below zero", changed([](Payload& p) { p.players[0].figures.suddenDeathKills = -5; }),
            "suddenDeathKills -5 below zero"},
        {"a longest life below zero", changed([](Payload& p) { p.players[0].figures.longestLife = -3.0e9f; }),
            "longestLife below zero"},
        {"place 99", changed([](Payload& p) { p.players[1].record.place = 99; }), "place 99 out of range"},
        {"place 0", changed([](Payload& p) { p.players[1].record.place = 0; }), "place 0 out of range"},
        {"a round count below zero", changed([](Payload& p) { p.roundCount = -1; }), "roundCount -1 below zero"},
        {"a player who is not in the game",
            changed([stranger](Payload& p) {
                p.players[1].id = stranger;
                p.players[1].record.name = L"\x1b[2J";
            }),
            "player 200 not in the game"},
        {"two parts of one player", changed([&](Payload& p) { p.players[1].id = h.id(0); }),
            "a second part of player " + std::to_string(h.id(0))},
        {"bytes after the payload", withBytesAfter(), "4 bytes after the payload"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(client.readRoundEnded(c.message, h.host.server).getReason(), c.reason);
        EXPECT_EQ(client.getRoundCount(), 1);
        EXPECT_EQ(client.getNumRecords(), 2u);
    }
    // What a game can have is taken: a longest life beyond what an int holds, which the score board
    // shows at its most.
    ASSERT_TRUE(takeRoundEnded(client, changed([](Payload& p) { p.players[0].figures.longestLife = 3.0e9f; }),
        h.host.server));
    EXPECT_EQ(client.getRoundCount(), 2);
}

// The invitation to the challenge carries the dead player's part as the round's end does: the round
// count, the rounds, his id, his record, in a deathmatch his figures, and his score pair; then every
// player's challenge score. B of two, dead after a life of 12 s with no kill: 586 bits in a
// deathmatch, 425 without the figures. A client takes his part and the scores back.
TEST(GameModeStatsTest, TheChallengeInvitationCarriesThePlayersPartInTheModesForm)
{
    StatsHost h(2);
    h.stats.update(12.0f);
    h.kill(0, 1);
    qv::DefaultGameModeStats plain{h.host.server, h.host.server.damaged};
    for (const auto& bot : h.bots)
        plain.addPlayer(*bot);
    plain.startGame(3);
    plain.startRound();
    const std::vector<qv::DPCScoreRecord> scores = {{.id = h.id(0), .score = 0}, {.id = h.id(1), .score = 20}};

    const auto byHand = [&](bool deathmatch) {
        NetworkMessage m(qv::msg::Game_DPChallengeStarted);
        m.writeInt32(1);
        m.writeInt32(3);
        writeEntry(m, {h.id(1), L"B", -1, -1, 0, true});
        if (deathmatch) {
            m.writeInt32(0);
            m.writeInt32(1);
            m.writeFloat(12.0f);
            m.writeFloat(0.0f);
            m.writeBool(false);
            m.writeInt32(0);
        }
        writeScorePair(m);
        m.writeInt32(2);
        for (const qv::DPCScoreRecord& entry : scores) {
            m.writeInt8(entry.id);
            m.writeInt32(entry.score);
        }
        return m;
    };
    // The bits a reader of that form takes from the message, which it reads whole.
    const auto bitsRead = [](const NetworkMessage& message, auto payload) {
        EXPECT_TRUE(qv::readMessage(message, payload).isValid());
        return message.getReadPosition();
    };

    const NetworkMessage deathmatch = h.stats.challengeStartedMessage(h.id(1), scores);
    EXPECT_EQ(bytesOf(deathmatch), bytesOf(byHand(true)));
    EXPECT_EQ(bitsRead(deathmatch, qv::DeathmatchDPChallengeStartedPayload{}), 586u);
    const NetworkMessage defaultForm = plain.challengeStartedMessage(h.id(1), scores);
    EXPECT_EQ(bytesOf(defaultForm), bytesOf(byHand(false)));
    EXPECT_EQ(bitsRead(defaultForm, qv::DPChallengeStartedPayload{}), 425u);

    DeathmatchGameModeStats client;
    std::vector<qv::DPCScoreRecord> taken;
    ASSERT_TRUE(client.readChallengeStarted(byHand(true), taken).isValid());
    EXPECT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[1].score, 20);
    EXPECT_EQ(client.getRoundCount(), 1);
    EXPECT_EQ(client.getRounds(), 3);
    EXPECT_TRUE(client.hasPlayerRecord(h.id(1)));
    EXPECT_FALSE(client.hasPlayerRecord(h.id(0)));
    DeathmatchRecord figures;
    ASSERT_TRUE(client.getPlayerStats(h.id(1), figures));
    EXPECT_EQ(figures.deaths, 1);
    EXPECT_EQ(figures.longestLife, 12.0f);
    // The default form is short of the figures: a deathmatch client takes its score pair for them,
    // refuses it and keeps what it had.
    EXPECT_EQ(client.readChallengeStarted(byHand(false), taken).getReason(), "kills -1 below zero");
    EXPECT_EQ(client.getRoundCount(), 1);
}

TEST(GameModeStatsTest, ARemovedPlayerHasNoRecord)
{
    StatsHost h(2);
    h.stats.removePlayer(*h.bots[1]);
    PlayerRecord record;
    EXPECT_FALSE(h.stats.getPlayerRecord(h.id(1), record));
    DeathmatchRecord figures;
    EXPECT_FALSE(h.stats.getPlayerStats(h.id(1), figures));
    EXPECT_FALSE(h.stats.hasPlayerRecord(h.id(1)));
}
