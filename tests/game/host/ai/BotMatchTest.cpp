#include "engine/core/Random.h"
#include "engine/core/TextConversion.h"
#include "game/host/abilities/ResourceAbility.h"
#include "game/host/abilities/ResourceAbilitySystemServer.h"
#include "game/host/ai/AIBotControllerFactory.h"
#include "game/shared/GameMessages.h"
#include "game/host/modes/DeathmatchGameModeServer.h"
#include "support/GameDataFiles.h"
#include "support/LogCapture.h"
#include "support/LoopbackMatch.h"
#include "support/OwnTestFolder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

constexpr float MATCH_TIME = 180.0f;
constexpr std::int32_t BOTS = 5;

// The shipped deathmatch with five easy bots, its waits between the phases cut short for a test.
class QuickDeathmatch : public qv::DeathmatchGameModeServer {
public:
    explicit QuickDeathmatch(const tamsic::util::ConfigFile& rules)
        : DeathmatchGameModeServer(rules, {.matchTime = MATCH_TIME})
    {
        Timing timing;
        timing.roundCountdown = 0.05f;
        timing.playerCountdown = 0.05f;
        timing.postGame = 1.0f;
        timing.roundRecord = 1.0f;
        setTiming(timing);
        setMatchSettings(BOTS, 0, 0);
    }
};

// The files the host reads where it runs: the challenge's missions and the bots' settings, with bots
// made for a short match: they earn faster, notice fewer attacks, fight each other (the leader most)
// rather than the idle client, and finish a challenge mission before the automatic respawn comes.
struct ShippedData {
    ShippedData()
    {
        testsupport::copyGameDataFile("data/dpc/mp_mission_group.dpg");
        const std::string shipped = testsupport::readDataFile(std::string(QV_SOURCE_DIR) + "/data/ai/dm_easy.ai");
        testsupport::writeDataFile("data/ai/dm_easy.ai",
            shipped + "\nPuzzleAmount = 800\nPuzzleDelay = 0.5\nChanceToDetectAttack = 0.25\nHumanAttackChance = 0\n"
                      "BattleRoyale = true\nHighestScoreAttackChance = 0.8\nDPCMinTime = 5\nDPCMaxTime = 5.5\n");
    }
};

// A single player's deathmatch with two easy bots, which join with him.
class SinglePlayerDeathmatch : public qv::DeathmatchGameModeServer {
public:
    explicit SinglePlayerDeathmatch(const tamsic::util::ConfigFile& rules)
        : DeathmatchGameModeServer(rules, {.matchTime = MATCH_TIME, .singlePlayerGame = true})
    {
        setMatchSettings(2, 0, 0);
    }
};

// The bots' settings are the host's own file: its lines are all written, however many bots read it
// while the host handles the joining player's messages, and none is counted against his connection. A
// value too large for the float it is read as says so.
TEST(BotMatchTest, TheBotsSettingsLinesAreTheHostsOwnAndAValueTooLargeSaysSo)
{
    testsupport::OwnTestFolder folder;
    testsupport::copyGameDataFile("data/dpc/mp_mission_group.dpg");
    const std::string shipped = testsupport::readDataFile(std::string(QV_SOURCE_DIR) + "/data/ai/dm_easy.ai");
    testsupport::writeDataFile("data/ai/dm_easy.ai", shipped + "\nNeutralAbilityChance = 1e39\n");
    testsupport::LogCapture log(tamsic::util::LogLevel::Warning);
    {
        testsupport::LoopbackMatch<SinglePlayerDeathmatch> match(
            [](tamsic::util::ConfigFile& rules) { EXPECT_TRUE(rules.load(std::string(QV_SOURCE_DIR) + "/data/gameRules.cfg")); });
        qv::installBotControllers(match.server);
        ASSERT_NE(match.join(L"Own", true), nullptr);
        ASSERT_TRUE(match.pumpUntil([&] { return match.server.getNumPlayers() == 3; }));
    }
    const std::wstring tooLarge =
        L"Config value out of range: \"NeutralAbilityChance\" in config file: data/ai/dm_easy.ai value: 1e+39";
    EXPECT_EQ(log.count(tamsic::util::LogLevel::Warning, tooLarge), 2u);
    EXPECT_EQ(log.count(L"NeutralAbilityChance"), 2u);
    EXPECT_EQ(log.count(L" dropped"), 0u);
}

// What the host's own client was told, by the player it was about.
struct Told {
    std::map<std::uint8_t, int> enteredDPC;
    std::map<std::uint8_t, int> completedMissions;
    std::map<std::uint8_t, std::int32_t> kills;
    int gamesEnded = 0;
};

std::uint8_t firstId(const tamsic::network::NetworkMessage& message)
{
    message.setReadPosition(0);
    return static_cast<std::uint8_t>(message.readInt8());
}

TEST(BotMatchTest, FiveBotsPlayADeathmatchToItsEndBesideAnIdleClient)
{
    testsupport::OwnTestFolder folder;
    const ShippedData data;
    testsupport::LogCapture errors(tamsic::util::LogLevel::Error);
    tamsic::util::seedRandom(3);
    testsupport::LoopbackMatch<QuickDeathmatch> match(
        [](tamsic::util::ConfigFile& rules) { EXPECT_TRUE(rules.load(std::string(QV_SOURCE_DIR) + "/data/gameRules.cfg")); });
    qv::installBotControllers(match.server);
    testsupport::LoopbackClient* const own = match.join(L"Own", true);
    ASSERT_NE(own, nullptr);
    qv::ServerPlayer* const human = match.player(L"Own");

    Told told;
    const auto record = [&](std::uint32_t id, std::map<std::uint8_t, int>& counts) {
        own->client()->addMessageHandler(
            id, [&counts](const tamsic::network::NetworkMessage& message) { ++counts[firstId(message)]; });
    };
    record(qv::msg::Game_DPChallengeStartedClient, told.enteredDPC);
    record(qv::msg::Game_DPChallengeMissionCompleted, told.completedMissions);
    own->client()->addMessageHandler(qv::msg::Game_DeathmatchPlayerKill, [&](const tamsic::network::NetworkMessage& m) {
        const std::uint8_t id = firstId(m);
        told.kills[id] = m.readInt32();
    });
    own->client()->addMessageHandler(
        qv::msg::Game_GameEnded, [&](const tamsic::network::NetworkMessage&) { ++told.gamesEnded; });

    // On the host: the kinds the bots spent, their deaths, and whether they earned by puzzling (more
    // resources from one step to the next while alive and outside the challenge).
    std::set<qv::ResourceKind> kindsUsed;
    std::map<std::uint8_t, int> botDeaths;
    std::set<std::uint8_t> earned;
    std::map<std::uint8_t, std::int64_t> lastTotal;
    tamsic::util::ConnectionList watch;
    watch.push_back(match.mode->getAbilitySystem()->abilityStarted.connect(
        [&](const std::shared_ptr<qv::ResourceAbility>& ability, qv::ResourceAbilityType) {
            const qv::ServerPlayer* sender = match.server.getPlayer(ability->getSender());
            if (sender != nullptr && sender->isBot())
                kindsUsed.insert(ability->getResourceKind());
        }));
    watch.push_back(match.server.playerKilled.connect([&](qv::ServerPlayer& player) {
        if (player.isBot())
            ++botDeaths[player.getId()];
    }));
    // After each step of host and client: a look at what the bots hold. (Host and client keep one
    // pace: the host checks the client's star and lock timers against its own clock.)
    const testsupport::PumpSteps watchEarning{[&] {
        for (std::size_t i = 0; i < match.server.getNumPlayers(); ++i) {
            const qv::ServerPlayer& player = *match.server.getPlayerAt(i);
            if (!player.isBot())
                continue;
            std::int64_t total = 0;
            for (const qv::ResourceKind kind : qv::RESOURCE_KINDS)
                total += player.getResource(kind);
            const auto last = lastTotal.find(player.getId());
            if (last != lastTotal.end() && total > last->second && !player.isDead() && !player.isInDPC())
                earned.insert(player.getId());
            lastTotal[player.getId()] = total;
        }
    }};

    ASSERT_TRUE(match.startRound(*own));
    ASSERT_EQ(match.server.getNumPlayers(), static_cast<std::size_t>(BOTS + 1));
    std::set<std::uint8_t> bots;
    for (std::size_t i = 0; i < match.server.getNumPlayers(); ++i)
        if (match.server.getPlayerAt(i)->isBot())
            bots.insert(match.server.getPlayerAt(i)->getId());
    ASSERT_EQ(bots.size(), static_cast<std::size_t>(BOTS));

    // The match runs its time out; the client hears every kill the host counted.
    for (int leg = 0; leg < 10 && !match.mode->isMatchEnded(); ++leg)
        match.pumpUntil([&] { return match.mode->isMatchEnded(); }, watchEarning);
    ASSERT_TRUE(match.mode->isMatchEnded()) << "the match timer stood at " << match.mode->getMatchTimer().getElapsed();
    std::int32_t kills = 0;
    for (const std::uint8_t id : bots)
        kills += match.mode->getKills(id);
    EXPECT_GE(kills, 1);
    EXPECT_TRUE(match.pumpUntil([&] {
        for (const std::uint8_t id : bots)
            if (told.kills[id] != match.mode->getKills(id))
                return false;
        return true;
    }));
    // Any sudden death, the round record and the post game.
    for (int leg = 0; leg < 4 && told.gamesEnded == 0; ++leg)
        match.pumpUntil([&] { return told.gamesEnded > 0; }, watchEarning);
    ASSERT_EQ(told.gamesEnded, 1);
    testsupport::pumpFor(match.steps(), 30);
    EXPECT_EQ(earned, bots);
    EXPECT_EQ(kindsUsed, (std::set<qv::ResourceKind>{qv::ResourceKind::Attack, qv::ResourceKind::Boost,
                             qv::ResourceKind::Defense, qv::ResourceKind::Disrupt}));
    EXPECT_FALSE(botDeaths.empty());
    // The dead bots entered the challenge and completed missions there; the client heard it all.
    int botEntries = 0;
    int botCompletions = 0;
    for (const std::uint8_t id : bots) {
        botEntries += told.enteredDPC[id];
        botCompletions += told.completedMissions[id];
    }
    EXPECT_GE(botEntries, 1);
    EXPECT_GE(botCompletions, 1);
    EXPECT_FALSE(human->isCheater());

    // The client's copy of every player is what the host holds.
    for (std::size_t i = 0; i < match.server.getNumPlayers(); ++i) {
        const qv::ServerPlayer& player = *match.server.getPlayerAt(i);
        SCOPED_TRACE(tamsic::util::toNarrow(player.getName()));
        const qv::Player* copy = own->client()->getPlayerById(player.getId());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getHealth(), player.getHealth());
        EXPECT_EQ(copy->getShield(), player.getShield());
        EXPECT_EQ(copy->getStateFlags(), player.getStateFlags());
        for (const qv::ResourceKind kind : qv::RESOURCE_KINDS)
            EXPECT_EQ(copy->getResource(kind), player.getResource(kind)) << qv::toWire(kind);
    }
    for (const std::wstring& line : errors.at(tamsic::util::LogLevel::Error))
        ADD_FAILURE() << tamsic::util::toNarrow(line);
}

} // namespace
