#pragma once

#include "platform/gui/MovieData.h"
#include "platform/gui/MovieParser.h"
#include "support/GameDataFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A movie file as the game's loader reads it, for tests that check what a shipped movie declares or
// draws; a file the parser refuses fails the test with the reason, and gives what was read of it.
inline platform::gui::MovieData parsedMovie(const std::string& path)
{
    const std::string text = readDataFile(path);
    platform::gui::MovieData data;
    std::string error;
    EXPECT_TRUE(platform::gui::MovieParser::parse(std::vector<std::uint8_t>(text.begin(), text.end()), data, error))
        << path << ": " << error;
    return data;
}

} // namespace testsupport
