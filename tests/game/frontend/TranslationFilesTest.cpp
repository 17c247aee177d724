#include "engine/core/ConfigFile.h"
#include "game/context/Language.h"
#include "support/GameDataFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

// The keys of a translation file in order, each with its text as written.
std::map<std::string, std::string> entriesOf(const std::string& text)
{
    std::map<std::string, std::string> entries;
    static const std::regex entry(R"re(^(\w+) = "(.*)"\s*$)re");
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::smatch match;
        const std::string line = text.substr(start, end - start);
        if (std::regex_match(line, match, entry))
            entries[match[1]] = match[2];
        start = end + 1;
    }
    return entries;
}

// What a text carries that the program or a movie fills in or reads: printf conversions, "{variable}"
// and "$Key" tokens, in order.
std::vector<std::string> placeholdersOf(const std::string& text)
{
    static const std::regex placeholder(R"(%l?[dsfuxb]|\{\w+\}|\$\w+)");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder); it != std::sregex_iterator(); ++it)
        found.push_back(it->str());
    return found;
}

std::string joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

std::string pathOf(const std::string& code)
{
    return std::string(QV_SOURCE_DIR) + "/" + qv::translationFilePath(code);
}

} // namespace

// Every language the game offers ships a translation that loads and holds each English key, no key
// English lacks, and the same placeholders in each text.
TEST(TranslationFilesTest, EveryLanguageHasEveryEnglishKeyWithItsPlaceholders)
{
    const std::map<std::string, std::string> english = entriesOf(testsupport::readDataFile(pathOf("en")));
    ASSERT_GT(english.size(), 200u);
    for (std::int32_t index = 1; index <= qv::LANGUAGE_COUNT; ++index) {
        const std::string code = qv::languageIndexToCode(index);
        SCOPED_TRACE(qv::translationFilePath(code));
        tamsic::util::ConfigFile file;
        ASSERT_TRUE(file.load(pathOf(code)));
        const std::map<std::string, std::string> entries = entriesOf(testsupport::readDataFile(pathOf(code)));
        std::vector<std::string> missing;
        std::vector<std::string> unknown;
        std::vector<std::string> unlike;
        for (const auto& [key, text] : english) {
            const auto found = entries.find(key);
            if (found == entries.end())
                missing.push_back(key);
            else if (placeholdersOf(found->second) != placeholdersOf(text))
                unlike.push_back(key);
        }
        for (const auto& [key, text] : entries) {
            if (english.count(key) == 0)
                unknown.push_back(key);
            EXPECT_FALSE(text.empty()) << key;
            EXPECT_TRUE(file.hasValue(key)) << key << " does not read as a value";
        }
        EXPECT_TRUE(missing.empty()) << code << " lacks: " << joined(missing);
        EXPECT_TRUE(unknown.empty()) << code << " has keys English lacks: " << joined(unknown);
        EXPECT_TRUE(unlike.empty()) << code << " differs in placeholders at: " << joined(unlike);
    }
}

// English spells each of the game's words one way, the way its rules and resources name them.
TEST(TranslationFilesTest, EnglishSpellsEachWordOneWay)
{
    const std::pair<std::string, std::string> spellings[] = {{"defense", "defence"}};
    for (const auto& [key, text] : entriesOf(testsupport::readDataFile(pathOf("en")))) {
        std::string lower = text;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        for (const auto& [spelling, other] : spellings)
            EXPECT_EQ(lower.find(other), std::string::npos) << key << " spells \"" << other << "\", not \"" << spelling << "\"";
    }
}
