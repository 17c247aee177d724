#include "support/ShippedSoundProject.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(ShippedAbilitySounds, TheSoundProjectHoldsEveryEventTheAbilityPresentationPlays)
{
    platform::audio::ProjectDefinition project;
    ASSERT_TRUE(testsupport::readShippedSoundProject(project));

    // Calls such as `playWithParameter(context, path, "Location", ...)` name their parameter next to the path.
    const auto events = testsupport::soundEventsInSources("game/client/abilityvisuals");
    // The menu, the radar and the missiles at least: a scan that finds little has lost its folder.
    EXPECT_GT(events.size(), 20u);
    for (const auto& [path, parameters] : events) {
        const platform::audio::EventDefinition* found = testsupport::findSoundEvent(project, path);
        ASSERT_NE(found, nullptr) << path;
        const std::set<std::string> declared(found->parameters.begin(), found->parameters.end());
        for (const std::string& parameter : parameters)
            EXPECT_EQ(declared.count(parameter), 1u) << path << " " << parameter;
        EXPECT_EQ(found->category, "sfx/ingame") << path;
    }
}

} // namespace
