/*
 * Drives the star rain through simulated time in half-second updates and checks when a rain is
 * announced, when its stars arrive and who gets them. Four players differ in one trait each, so a
 * wrong recipient shows which condition failed. Time counts only after activate() and then
 * setRunning().
 */
#include "MatchTestSupport.h"

#include "game/host/match/StarRainSystemServer.h"

#include <gtest/gtest.h>

using namespace matchtest;

TEST(StarRainSystemServerTest, StarsFollowTheAnnouncementAtItsIntervalForLivingPlayersInTheRound)
{
    Host host;
    host.config.setValue("StarRainInterval", 10.0f);
    host.config.setValue("StarRainNumStars", 4);
    auto inRound = host.makePlayer(nullptr, L"In");
    auto dead = host.makePlayer(nullptr, L"Dead");
    auto outside = host.makePlayer(nullptr, L"Out");
    auto bot = std::make_shared<TestBot>(host.server, host.config, L"Bot");
    for (const auto& player : std::vector<std::shared_ptr<qv::ServerPlayer>>{inRound, dead, outside, bot}) {
        ASSERT_TRUE(host.server.addPlayer(player));
        player->setStateFlags(player == outside ? 0 : qv::PLAYER_STATE_IN_ROUND);
    }
    // He keeps his in-round flag, so only his health can exclude him.
    dead->setHealth(0);

    qv::StarRainSystemServer rain(host.server, host.config, 2.0f);
    EXPECT_EQ(rain.getInterval(), 5.0f) << "the interval is divided by the rate";
    rain.activate();
    // Four whole intervals long, so any counting here would leave a rain pending.
    rain.update(20.0f);
    EXPECT_FALSE(rain.isRainPending()) << "nothing counts before play is live";
    rain.setRunning();

    const auto run = [&rain](float seconds) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.5f)
            rain.update(0.5f);
    };
    run(4.5f);
    EXPECT_FALSE(rain.isRainPending());
    run(0.5f);
    EXPECT_TRUE(rain.isRainPending()) << "announced after one interval";
    run(1.5f);
    EXPECT_EQ(inRound->getStarQueueCounter(), 0);
    run(0.5f);
    EXPECT_FALSE(rain.isRainPending());
    EXPECT_EQ(inRound->getStarQueueCounter(), 4) << "the stars come 2.5 s after the announcement";
    // The bot is alive and in the round, yet its counter stays at 0 too.
    for (const auto& player : {dead, outside, std::shared_ptr<qv::ServerPlayer>(bot)})
        EXPECT_EQ(player->getStarQueueCounter(), 0);

    // The next rain comes one interval after the last announcement.
    run(2.5f);
    // 2 s have run since the announcement; 2.5 more make 4.5, just short of the 5 s interval.
    EXPECT_FALSE(rain.isRainPending());
    run(0.5f);
    EXPECT_TRUE(rain.isRainPending());

    // A round that ends during the delay gives no stars for that rain, and the next round starts from 0.
    rain.stop();
    rain.activate();
    rain.setRunning();
    EXPECT_FALSE(rain.isRainPending());
    // Long enough for a leftover rain to raise the counter to 8, too short for a new announcement.
    run(4.5f);
    EXPECT_EQ(inRound->getStarQueueCounter(), 4);
    EXPECT_FALSE(rain.isRainPending());
}
