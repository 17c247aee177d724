#pragma once

#include "platform/audio/ProjectDefinition.h"
#include "platform/audio/ProjectFileParser.h"

#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace testsupport {

// Reads the sound project the game ships into the definition; a failure carries the parser's error.
inline ::testing::AssertionResult readShippedSoundProject(platform::audio::ProjectDefinition& project)
{
    std::string error;
    const auto result = platform::audio::ProjectFileParser::parseFile(
        std::string(QV_SOURCE_DIR) + "/data/sounds/master/QuarvelSoundProject.fev", project, error);
    if (result != platform::audio::ProjectFileParser::FileResult::Ok)
        return ::testing::AssertionFailure() << "the shipped sound project does not read: " << error;
    return ::testing::AssertionSuccess();
}

// The project's event of that path; null when the project does not declare it.
inline const platform::audio::EventDefinition* findSoundEvent(const platform::audio::ProjectDefinition& project,
                                                               const std::string& path)
{
    const auto found = std::find_if(project.events.begin(), project.events.end(),
                                    [&path](const platform::audio::EventDefinition& event) { return event.path == path; });
    return found == project.events.end() ? nullptr : &*found;
}

// Every sound event path written in the sources of the folder (relative to the project's source
// folder), with the parameters a call names right after it (`playSound(path, "Chain", ...)`); a
// leading slash is dropped as the sound system does.
inline std::map<std::string, std::set<std::string>> soundEventsInSources(const std::string& folder)
{
    const std::regex literal(R"re("/?(global/sfx/[A-Za-z0-9_/]+)"(\s*,\s*"([A-Za-z]+)")?)re");
    std::map<std::string, std::set<std::string>> events;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(QV_SOURCE_DIR) / folder)) {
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

} // namespace testsupport
