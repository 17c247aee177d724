/*
 * Runs DefaultGameModeServer's rules through a minimal concrete mode, checking both server state
 * and the messages clients receive. The drain rule is called directly on bots, while the other
 * tests build a ModeMatch, join clients and, where a round is needed, start it before touching
 * players or missions. Game time moves only as the test steps or pumps the match, so each wait is
 * bounded and its condition is checked before the values that depend on it.
 */
#include "ModesTestSupport.h"

#include "engine/core/ConfigFile.h"
#include "game/host/abilities/ResourceAbilitySystemServer.h"
#include "game/host/match/DPCMission.h"
#include "game/shared/DefaultGameModeStats.h"
#include "game/host/modes/DefaultGameModeServer.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace modestest;
using qv::DefaultGameModeServer;
using qv::MatchPhase;
using qv::ServerPlayer;
using tamsic::network::NetworkMessage;

namespace {

// The default rules alone, as a concrete mode.
class PlainMode : public DefaultGameModeServer {
public:
    // Only rounds and modifiers are set by the caller; the other settings keep their default
    // values.
    PlainMode(const tamsic::util::ConfigFile& rules, std::int32_t rounds, std::int32_t modifiers)
        : DefaultGameModeServer(rules, {.rounds = rounds, .modifiers = modifiers})
    {
    }
    qv::GameModeType getGameModeType() const override { return qv::GameModeType::Deathmatch; }
    // Dereferences getServer(), so the mode must already be attached to a server when this runs.
    // The stats are built on that server and its damaged member.
    void createStats() override { setStats(std::make_shared<qv::DefaultGameModeStats>(*getServer(), getServer()->damaged)); }
};

} // namespace

TEST(DefaultGameModeServerTest, DrainTakesShieldFirstAndNeverHealthBelowTheMinimum)
{
    // Shield, health, percent and minimum go in; the last two fields are the values expected
    // afterwards.
    struct Case {
        std::int32_t shield, health;
        float percent;
        std::int32_t minHealth;
        std::int32_t shieldAfter, healthAfter;
    };
    // A percent of 10 takes 10 points, shield first: 4/50 loses 4 shield and 6 health, leaving
    // 0/44. The fraction is dropped, so 10.9 also takes 10. With 5/11 the remaining 5 points would
    // leave 6, but health stops at the minimum of 10. Health already under the minimum is neither
    // lowered nor raised: 3/8 ends at 0/8.
    const Case cases[] = {
        {4, 50, 10.0f, 10, 0, 44},
        {0, 12, 10.0f, 10, 0, 10},
        {0, 50, 10.9f, 10, 0, 40},
        {30, 50, 10.0f, 10, 20, 50},
        {5, 11, 10.0f, 10, 0, 10},
        {0, 10, 10.0f, 10, 0, 10},
        {3, 8, 10.0f, 10, 0, 8},
        {0, 5, 10.0f, 0, 0, 0},
    };
    matchtest::Host host;
    for (const Case& c : cases) {
        // A fresh bot for each case, so nothing left from one drain reaches the next.
        matchtest::TestBot player(host.server, host.config, L"Drained");
        player.setShield(c.shield);
        player.setHealth(c.health);
        DefaultGameModeServer::drainPlayer(player, c.percent, c.minHealth);
        EXPECT_EQ(player.getShield(), c.shieldAfter) << c.shield << "/" << c.health;
        EXPECT_EQ(player.getHealth(), c.healthAfter) << c.shield << "/" << c.health;
    }
}

TEST(DefaultGameModeServerTest, ModifiersReachEveryPlayerTheSettingsAndTheAbilityRules)
{
    // 0x5 sets bits other than 0x200, 0x200 stands alone and 0x7ff includes it, so the ability
    // flag must follow that one bit and not merely a nonzero value.
    for (const std::int32_t modifiers : {0, 0x5, 0x200, 0x7ff}) {
        ModeMatch<PlainMode> match(shippedRules(), 3, 1, modifiers);
        Client own;
        ASSERT_TRUE(match.join(own, L"Own", true));
        EXPECT_EQ(match.player(L"Own")->getModifiers(), modifiers);
        EXPECT_EQ(match.server.getGameSettings().modifiers, modifiers);
        ASSERT_NE(match.mode->getAbilitySystem(), nullptr);
        EXPECT_EQ(match.mode->getAbilitySystem()->getModifierFlag(), (modifiers & 0x200) != 0);
        ASSERT_TRUE(match.pumpUntil([&] { return own.last("Game_SpectateStateUpdate") != nullptr; }));
        const NetworkMessage* spectate = own.last("Game_SpectateStateUpdate");
        // Skips the byte ahead of the modifiers; reads advance the message's position, so without
        // this the 32-bit value would start one byte early.
        spectate->readInt8();
        EXPECT_EQ(spectate->readInt32(), modifiers);
        std::map<std::string, std::string> values;
        match.mode->writeSessionValues(values);
        // operator[] yields an empty string for a missing key, which differs from "0", so even the
        // run without modifiers fails if the value was not written.
        EXPECT_EQ(values["modifiers"], std::to_string(modifiers));
    }
}

// Three players: the first dead plays the challenge, the last two fight in sudden death, and the
// challenge's score becomes resources once the round is over.
TEST(DefaultGameModeServerTest, SuddenDeathForTheLastTwoAndTheChallengeAwardAtTheRoundEnd)
{
    // Two rounds, because the last checks look at the start of the second.
    ModeMatch<PlainMode> match(shippedRules(), 3, 2, 0);
    Client own;
    Client other;
    Client third;
    ASSERT_TRUE(match.join(own, L"Own", true));
    ASSERT_TRUE(match.join(other, L"Other"));
    ASSERT_TRUE(match.join(third, L"Third"));
    ASSERT_TRUE(match.startGame(own));
    ServerPlayer* const a = match.player(L"Own");
    ServerPlayer* const b = match.player(L"Other");
    ServerPlayer* const c = match.player(L"Third");
    match.advance(6.0f);

    c->setHealth(0);
    ASSERT_TRUE(match.pumpUntil([&] { return third.last("Game_DPChallengeStarted") != nullptr; }));
    // The test answers for the client, since only the message is recorded on arrival; the player
    // is then awaited in the challenge.
    third.send(qv::msg::Game_DPChallengeStartedClient, [](NetworkMessage&) {});
    ASSERT_TRUE(match.pumpUntil([&] { return c->isInDPC(); }));
    qv::DPCMission* const mission = match.mode->getCurrentMission();
    ASSERT_NE(mission, nullptr);
    // Completes the mission directly on the server, so no board has to be played. It brings the 10
    // points that the award is later worked out from.
    mission->onMissionComplete(c->getId());
    match.advance(STEP);
    EXPECT_EQ(c->getDPCScore(), 10);

    // Two left: sudden death at once, as each other's foes, announced once.
    EXPECT_TRUE(match.mode->isSuddenDeath());
    EXPECT_TRUE(a->isInSuddenDeath());
    EXPECT_TRUE(b->isInSuddenDeath());
    EXPECT_FALSE(c->isInSuddenDeath());
    EXPECT_TRUE(a->isFoe(b->getId()));
    EXPECT_TRUE(b->isFoe(a->getId()));
    // The sum is compared because the loss may fall on shield, health or both. Ten seconds of
    // sudden death cost 10 points in total.
    const std::int32_t before = a->getShield() + a->getHealth();
    match.advance(10.0f);
    EXPECT_EQ(a->getShield() + a->getHealth(), before - 10);

    // The round ends; after the end wait and the bar's fade-in the score is paid, 400 a point.
    b->setHealth(0);
    ASSERT_TRUE(match.pumpUntil([&] { return third.last("Game_GameRoundEnded") != nullptr; }));
    EXPECT_FALSE(match.mode->isSuddenDeath());
    // Brackets the end wait: after two seconds no message may have come, yet it must come within
    // one more second. Pumping before the null check gives a message already sent time to arrive.
    match.advance(2.0f);
    match.pumpFor(5);
    EXPECT_EQ(third.last("Game_DPChallengeEndWaitOver"), nullptr);
    ASSERT_TRUE(match.advanceUntil(1.0f, [&] { return third.last("Game_DPChallengeEndWaitOver") != nullptr; }));
    // The 10 points at 400 each make 4000 of a resource, paid in full to each kind checked here
    // rather than split between them.
    ASSERT_TRUE(match.advanceUntil(1.5f, [&] { return c->getResource(qv::ResourceKind::Defense) == 4000; }));
    match.pumpFor(10);
    EXPECT_NE(third.last("Game_DPChallengeResourceAwardStarted"), nullptr);
    EXPECT_EQ(c->getResource(qv::ResourceKind::Attack), 4000);
    // Nobody else scored: nobody else is told.
    EXPECT_EQ(own.last("Game_DPChallengeEndWaitOver"), nullptr);
    EXPECT_EQ(own.last("Game_DPChallengeResourceAwardStarted"), nullptr);

    // The next round starts him with the award.
    ASSERT_TRUE(match.advanceUntil(30.0f, [&] { return match.mode->getRoundsPlayed() == 2; }));
    EXPECT_EQ(c->getResource(qv::ResourceKind::Boost), 4000);
    EXPECT_EQ(a->getResource(qv::ResourceKind::Boost), 0);
}

TEST(DefaultGameModeServerTest, WithoutMissionsTheDeadStillEnterTheChallenge)
{
    ModeMatch<PlainMode> match(shippedRules(), 3, 1, 0);
    // As after a group file that could not be read.
    match.mode->setMissionGroup({});
    Client own;
    Client other;
    Client third;
    ASSERT_TRUE(match.join(own, L"Own", true));
    ASSERT_TRUE(match.join(other, L"Other"));
    ASSERT_TRUE(match.join(third, L"Third"));
    // Capturing begins before the start, or the error logged during it would be missed.
    testsupport::LogCapture log;
    ASSERT_TRUE(match.startGame(own));
    EXPECT_TRUE(log.contains(tamsic::util::LogLevel::Error, L"DefaultGameModeServer::createDPCMission() - unable to create mission"));
    EXPECT_EQ(match.mode->getCurrentMission(), nullptr);
    match.player(L"Third")->setHealth(0);
    ASSERT_TRUE(match.pumpUntil([&] { return third.last("Game_DPChallengeStarted") != nullptr; }));
    third.send(qv::msg::Game_DPChallengeStartedClient, [](NetworkMessage&) {});
    EXPECT_TRUE(match.pumpUntil([&] { return match.player(L"Third")->isInDPC(); }));
}

TEST(DefaultGameModeServerTest, AModeThatOutlivesItsServerLetsItsMissionGoWhileTheServerIsThere)
{
    qv::DPCMissionDef stars;
    stars.name = "stars";
    stars.missionType = qv::DPCMT_ALL_STARS;
    stars.weight = 1.0f;
    stars.parameters = {{"minValue", "3"}, {"maxValue", "3"}, {"fillBoardChance", "0"}};
    // Declared outside the block so that it outlives the match, and with it the server.
    std::shared_ptr<PlainMode> kept;
    {
        ModeMatch<PlainMode> match(shippedRules(), 3, 1, 0);
        // With a single mission in the group, the start has only this one to choose.
        match.mode->setMissionGroup({stars});
        Client own;
        Client other;
        ASSERT_TRUE(match.join(own, L"Own", true));
        ASSERT_TRUE(match.join(other, L"Other"));
        ASSERT_TRUE(match.startGame(own));
        // Shows that a mission did exist, so the null check after the block proves it was released
        // and not that it was never made.
        ASSERT_NE(match.mode->getCurrentMission(), nullptr);
        // A second owner: when the match is destroyed at the end of the block, the mode itself
        // stays alive.
        kept = match.mode;
    }
    // The server is gone; the mode (kept elsewhere) holds no mission that would still reach it.
    EXPECT_EQ(kept->getCurrentMission(), nullptr);
}
