#include "ViewTestSupport.h"

#include "support/ShippedSoundProject.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(PuzzleViewShippedSounds, TheSoundProjectHoldsEveryEventTheViewPlaysWithItsParameters)
{
    platform::audio::ProjectDefinition project;
    ASSERT_TRUE(testsupport::readShippedSoundProject(project));

    const auto events = testsupport::soundEventsInSources("game/client/puzzleview");
    // The scan finds exactly the events the view's tests play, so it cannot quietly find nothing.
    std::set<std::string> paths;
    for (const auto& [path, parameters] : events)
        paths.insert(path);
    const auto tested = viewtest::viewSoundEvents();
    EXPECT_EQ(paths, std::set<std::string>(tested.begin(), tested.end()));

    for (const auto& [path, parameters] : events) {
        const platform::audio::EventDefinition* found = testsupport::findSoundEvent(project, path);
        ASSERT_NE(found, nullptr) << path;
        EXPECT_EQ(std::set<std::string>(found->parameters.begin(), found->parameters.end()), parameters) << path;
        // The player's effects volume and the pause menu's ducking reach every board sound.
        EXPECT_EQ(found->category, "sfx/ingame") << path;
    }
}

} // namespace
