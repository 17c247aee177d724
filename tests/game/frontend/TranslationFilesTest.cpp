#include "engine/core/ConfigFile.h"
#include "engine/core/TextConversion.h"
#include "game/context/Language.h"
#include "support/GameDataFiles.h"
#include "support/ParsedMovie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <set>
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

// The letters of the eight languages (ASCII, Latin-1 and Latin Extended-A) in lower case; anything else
// as it is.
wchar_t lowered(wchar_t c)
{
    if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<wchar_t>(c + 0x20);
    // Latin Extended-A pairs each capital with the small letter after it, the capital on an even code
    // but in two runs.
    const bool oddCapital = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c >= 0x100 && c <= 0x17E && c != 0x138 && c != 0x149 && c != 0x178 && (c % 2 == 1) == oddCapital)
        return static_cast<wchar_t>(c + 1);
    return c;
}

bool isLetter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0x17F && c != 0xD7 && c != 0xF7);
}

// The words of a text in lower case: its runs of letters, in order.
std::vector<std::wstring> wordsOf(const std::string& text)
{
    std::vector<std::wstring> words(1);
    for (const wchar_t c : tamsic::util::utf8ToWide(text)) {
        if (isLetter(c))
            words.back() += lowered(c);
        else if (!words.back().empty())
            words.emplace_back();
    }
    if (words.back().empty())
        words.pop_back();
    return words;
}

// What a word of a name starts with in every form the language gives it (a plural, a case, a
// compound): the word less its last two letters, or one of a four-letter word; a shorter word whole.
std::wstring stemOf(const std::wstring& word)
{
    return word.substr(0, word.size() - std::min<std::size_t>(2, word.size() > 3 ? word.size() - 3 : 0));
}

// Where the name's words, each in any form, stand in a row among the text's words: the index of
// each first word.
std::vector<std::size_t> placesOf(const std::vector<std::wstring>& name, const std::vector<std::wstring>& text)
{
    std::vector<std::size_t> places;
    for (std::size_t at = 0; at + name.size() <= text.size(); ++at) {
        bool whole = true;
        for (std::size_t i = 0; i < name.size() && whole; ++i)
            whole = text[at + i].starts_with(stemOf(name[i]));
        if (whole)
            places.push_back(at);
    }
    return places;
}

// The abilities by the texts the ability menu names them with, and the resources by the resource
// panel's.
const std::pair<const char*, const char*> NAMED_THINGS[] = {
    {"ResourceBar.gfx", "Attack"}, {"ResourceBar.gfx", "Boost"}, {"ResourceBar.gfx", "Defense"},
    {"ResourceBar.gfx", "Disrupt"}, {"ResourceAbilityMenuPC.gfx", "AttackAt1"},
    {"ResourceAbilityMenuPC.gfx", "AttackAt2"}, {"ResourceAbilityMenuPC.gfx", "AttackAt3"},
    {"ResourceAbilityMenuPC.gfx", "BoostAt1"}, {"ResourceAbilityMenuPC.gfx", "BoostAt2"},
    {"ResourceAbilityMenuPC.gfx", "BoostAt3"}, {"ResourceAbilityMenuPC.gfx", "DefenseAt1"},
    {"ResourceAbilityMenuPC.gfx", "DefenseAt2"}, {"ResourceAbilityMenuPC.gfx", "DefenseAt3"},
    {"ResourceAbilityMenuPC.gfx", "DisruptAt1"}, {"ResourceAbilityMenuPC.gfx", "DisruptAt2"},
    {"ResourceAbilityMenuPC.gfx", "DisruptAt3"}};

// For each language, the starts of the words that say one of those things and nothing else, each
// with the movie text that names the thing: a text uses such a word only within the thing's whole
// name. And what a language once said as a second name of a thing, or of an ability or a resource as
// such: words no text uses.
struct LanguageNames {
    const char* code;
    std::map<std::string, std::vector<std::string>> words;
    std::vector<std::string> secondNames;
};

const LanguageNames LANGUAGE_NAMES[] = {
    {"en",
     {{"BoostAt1", {"generator"}}, {"BoostAt3", {"power"}}, {"DefenseAt2", {"zapper"}},
      {"DefenseAt3", {"reflector"}}, {"DisruptAt3", {"hole"}}, {"AttackAt2", {"triple"}},
      {"AttackAt3", {"monster"}}},
     {}},
    {"de", {{"DisruptAt3", {"loch"}}}, {}},
    {"es",
     {{"Boost", {"refuerz"}}, {"BoostAt1", {"generador"}}, {"BoostAt2", {"impuls"}}, {"BoostAt3", {"potenciador"}},
      {"DefenseAt2", {"interceptor"}}, {"DefenseAt3", {"reflector"}}, {"DisruptAt3", {"agujero"}},
      {"AttackAt2", {"triple"}}, {"AttackAt3", {"monstruo"}}},
     {"generador de estrellas"}},
    {"fr",
     {{"BoostAt1", {"générateur"}}, {"BoostAt3", {"surpuissance"}}, {"DefenseAt2", {"intercepteur"}},
      {"DefenseAt3", {"réflecteur"}}, {"DisruptAt1", {"brouillage"}},
      {"AttackAt2", {"triple"}}, {"AttackAt3", {"monstre"}}},
     {"capacité", "accélération"}},
    {"it",
     {{"Boost", {"rinforz"}}, {"BoostAt1", {"generatore"}}, {"BoostAt3", {"potenzia"}},
      {"DefenseAt2", {"intercettore"}}, {"DefenseAt3", {"riflettore"}}, {"DisruptAt3", {"buc"}},
      {"AttackAt2", {"tripl"}}, {"AttackAt3", {"mostro"}}},
     {}},
    {"pl",
     {{"BoostAt1", {"generator"}}, {"BoostAt3", {"wzmacniacz"}}, {"DefenseAt3", {"odbijacz"}},
      {"DisruptAt2", {"blokad"}}, {"DisruptAt3", {"dziur"}}, {"AttackAt2", {"potrójn"}},
      {"AttackAt3", {"potwór"}}},
     {"zdolnoś", "zasob", "zasób", "klock"}},
    {"su", {{"DisruptAt3", {"aukk"}}}, {}},
    {"sv", {}, {}},
};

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

// A language calls each ability and each resource by one name, the one the ability menu and the
// resource panel give it: no two things share a name, a word that says only one of them stands only
// within its whole name in every text (no "star generator" said another way, no "missile boost"
// shortened to the word that names the boost resource), and no text uses a second name the language
// once had.
TEST(TranslationFilesTest, EachLanguageCallsEachAbilityAndResourceByOneName)
{
    std::map<std::string, platform::gui::MovieData> movies;
    for (const auto& [movie, text] : NAMED_THINGS)
        if (!movies.contains(movie))
            movies[movie] = testsupport::parsedMovie(std::string(QV_SOURCE_DIR) + "/data/gui/" + movie);
    const auto keyOf = [&](const std::string& movie, const std::string& text) {
        for (const auto& [name, key] : movies.at(movie).texts)
            if (name == text)
                return tamsic::util::wideToUtf8(tamsic::util::fromUtf16(key)).substr(1);
        return std::string();
    };
    ASSERT_EQ(std::size(LANGUAGE_NAMES), static_cast<std::size_t>(qv::LANGUAGE_COUNT));
    for (const LanguageNames& language : LANGUAGE_NAMES) {
        SCOPED_TRACE(language.code);
        std::map<std::string, std::string> entries = entriesOf(testsupport::readDataFile(pathOf(language.code)));
        for (auto& [key, text] : entries)
            for (std::size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at))
                text.replace(at, 2, "\n");
        std::map<std::string, std::vector<std::wstring>> names;
        std::set<std::vector<std::wstring>> distinct;
        for (const auto& [movie, text] : NAMED_THINGS) {
            const std::string key = keyOf(movie, text);
            ASSERT_TRUE(entries.contains(key)) << movie << " " << text;
            names[text] = wordsOf(entries.at(key));
            EXPECT_TRUE(distinct.insert(names[text]).second) << text << " is called as another thing is: " << entries.at(key);
        }
        for (const auto& [thing, starts] : language.words) {
            for (const std::string& start : starts) {
                const std::wstring word = tamsic::util::utf8ToWide(start);
                // The word belongs to the thing's name and to no other's.
                for (const auto& [other, name] : names) {
                    const bool inName = std::any_of(name.begin(), name.end(), [&](const std::wstring& w) { return w.starts_with(word); });
                    EXPECT_EQ(inName, other == thing) << "\"" << start << "\" in the name of " << other;
                }
                for (const auto& [key, text] : entries) {
                    const std::vector<std::wstring> words = wordsOf(text);
                    std::vector<bool> withinName(words.size(), false);
                    for (const std::size_t place : placesOf(names.at(thing), words))
                        std::fill_n(withinName.begin() + static_cast<std::ptrdiff_t>(place), names.at(thing).size(), true);
                    for (std::size_t i = 0; i < words.size(); ++i)
                        EXPECT_TRUE(!words[i].starts_with(word) || withinName[i])
                            << key << " says \"" << tamsic::util::wideToUtf8(words[i]) << "\" outside the name of " << thing
                            << ": " << text;
                }
            }
        }
        for (const std::string& second : language.secondNames) {
            for (const auto& [key, text] : entries) {
                std::wstring lower = tamsic::util::utf8ToWide(text);
                std::transform(lower.begin(), lower.end(), lower.begin(), lowered);
                EXPECT_EQ(lower.find(tamsic::util::utf8ToWide(second)), std::wstring::npos) << key << " says \"" << second << "\": " << text;
            }
        }
    }
}
