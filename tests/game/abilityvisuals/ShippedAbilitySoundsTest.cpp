#include "platform/audio/ProjectDefinition.h"
#include "platform/audio/ProjectFileParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// Every sound event path written in the ability presentation's sources, with the parameter a call
// sets next to it (`playWithParameter(context, path, "Location", ...)`); a leading slash is dropped as
// the sound system does.
std::map<std::string, std::set<std::string>> eventsInAbilitySources()
{
    const std::regex literal(R"re("/?(global/sfx/[A-Za-z0-9_/]+)"(\s*,\s*"([A-Za-z]+)")?)re");
    std::map<std::string, std::set<std::string>> events;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(QV_SOURCE_DIR) / "game/abilityvisuals")) {
        std::ifstream file(entry.path());
        std::stringstream text;
        text << file.rdbuf();
        const std::string source = text.str();
        for (auto match = std::sregex_iterator(source.begin(), source.end(), literal); match != std::sregex_iterator();
             ++match) {
            auto& parameters = events[(*match)[1].str()];
            if ((*match)[3].matched)
                parameters.insert((*match)[3].str());
        }
    }
    return events;
}

TEST(ShippedAbilitySounds, TheSoundProjectHoldsEveryEventTheAbilityPresentationPlays)
{
    platform::audio::ProjectDefinition project;
    std::string error;
    ASSERT_EQ(platform::audio::ProjectFileParser::parseFile(
                  std::string(QV_SOURCE_DIR) + "/data/sounds/master/QuarvelSoundProject.fev", project, error),
              platform::audio::ProjectFileParser::FileResult::Ok)
        << error;

    const auto events = eventsInAbilitySources();
    // The menu, the radar and the missiles at least: a scan that finds little has lost its folder.
    EXPECT_GT(events.size(), 20u);
    for (const auto& [path, parameters] : events) {
        const auto found = std::find_if(project.events.begin(), project.events.end(),
                                        [&](const platform::audio::EventDefinition& e) { return e.path == path; });
        ASSERT_NE(found, project.events.end()) << path;
        const std::set<std::string> declared(found->parameters.begin(), found->parameters.end());
        for (const std::string& parameter : parameters)
            EXPECT_EQ(declared.count(parameter), 1u) << path << " " << parameter;
        EXPECT_EQ(found->category, "sfx/ingame") << path;
    }
}

} // namespace
