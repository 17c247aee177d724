/*
 * Checks that a profile adds up play time, rounds and plays per city, that switching recording off
 * leaves those figures as they were, and that the best pair goes up but not down. The steps of a
 * test share one profile, so later expectations rest on the calls before them.
 */
#include "game/profile/PlayerProfile.h"

#include <gtest/gtest.h>

using qv::PlayerProfile;

TEST(PlayerProfileTest, DefaultsAndStatistics)
{
    const PlayerProfile fresh;
    EXPECT_EQ(fresh.getName(), L"Unnamed player");
    EXPECT_TRUE(fresh.getGameName().empty()); // none chosen: the front end names his games
    EXPECT_TRUE(fresh.getFileName().empty());

    PlayerProfile profile(L"Ann", 2);
    EXPECT_TRUE(profile.getGameName().empty());
    profile.addPlayTime(30);
    profile.addRoundsPlayed(2);
    profile.addRoundsWon(1);
    profile.addCityPlayed(7, 2);
    // 7 is counted, while 8 and -1 still read 0 afterwards: an id outside the range is ignored on
    // writing and reads as no plays.
    profile.addCityPlayed(8, 5); // city ids come from the host
    profile.addCityPlayed(-1, 5);
    EXPECT_EQ(profile.getCityPlayCount(7), 2);
    EXPECT_EQ(profile.getCityPlayCount(8), 0);
    EXPECT_EQ(profile.getCityPlayCount(-1), 0);

    profile.disableStatsRecording(); // a tutorial
    profile.addPlayTime(30);
    profile.addRoundsPlayed(1);
    profile.addRoundsWon(1);
    profile.addCityPlayed(0, 1);
    EXPECT_EQ(profile.getPlayTime(), 30);
    EXPECT_EQ(profile.getRoundsPlayed(), 2);
    EXPECT_EQ(profile.getRoundsWon(), 1);
    EXPECT_EQ(profile.getCityPlayCount(0), 0);

    profile.enableStatsRecording(); // the tutorial ended: later games count again
    profile.addPlayTime(5);
    EXPECT_EQ(profile.getPlayTime(), 35);
}

TEST(PlayerProfileTest, BestPairKeepsTheGreatestByMajorThenMinor)
{
    struct Step {
        std::int32_t major, minor, expectedMajor, expectedMinor;
    };
    // Major decides first, so 2,9 loses to 3,1 despite its larger minor, and 4,0 beats 3,4 and
    // brings the minor back to 0.
    const Step steps[] = {{3, 1, 3, 1}, {3, 1, 3, 1}, {2, 9, 3, 1}, {3, 4, 3, 4}, {3, 2, 3, 4}, {4, 0, 4, 0}};
    PlayerProfile profile;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.major << "," << step.minor);
        profile.updateBestPair(step.major, step.minor);
        EXPECT_EQ(profile.getBestMajor(), step.expectedMajor);
        EXPECT_EQ(profile.getBestMinor(), step.expectedMinor);
    }
}
