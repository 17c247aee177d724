#include "engine/core/ConfigFile.h"
#include "support/GameDataFiles.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>

using namespace tamsic;
using namespace tamsic::util;
using testsupport::LogCapture;

namespace {

std::wstring missingWarning(const std::string& key, const std::string& file, const std::wstring& shown)
{
    return L"Could not find config value: \"" + toWide(key) + L"\" in config file: " + toWide(file) +
           L" using default value: " + shown;
}

} // namespace

TEST(ConfigFileTest, TypedGettersConvertTheWholeTextOrWarnAndDefault)
{
    testsupport::writeFileInPlace("typed.cfg", "half = 0.5\nthree = 3\nflag = true\noff = false\nname = 'Ann'\nword = 'seven'\n"
                                               "hugeFraction = 2147483647.9\nlowFraction = -2147483648.5\n");
    LogCapture capture;
    const ConfigFile config("typed.cfg");

    EXPECT_EQ(config.getValue("half", 1.0f), 0.5f);
    EXPECT_EQ(config.getValue("half", 1.0), 0.5);
    EXPECT_EQ(config.getValue("three", 0), 3);
    EXPECT_EQ(config.getValue("three", 0.0f), 3.0f);
    EXPECT_TRUE(config.getValue("flag", false));
    EXPECT_FALSE(config.getValue("off", true));
    EXPECT_EQ(config.getValue("flag", "x"), "1");
    EXPECT_EQ(config.getValue("name", L"x"), L"Ann");
    EXPECT_EQ(config.getValue("three", std::string()), "3");
    EXPECT_TRUE(capture.at(LogLevel::Warning).empty());

    // A value that is there but not of the type says what it is not; only an absent one is not found.
    EXPECT_EQ(config.getValue("half", 5), 5);
    EXPECT_EQ(config.getValue("hugeFraction", 5), 5);
    EXPECT_EQ(config.getValueInRange("lowFraction", 5, INT32_MIN, INT32_MAX), 5);
    EXPECT_EQ(config.getValue("word", 5), 5);
    EXPECT_EQ(config.getValue("word", 0.5f), 0.5f);
    EXPECT_EQ(config.getValue("name", true), true);
    EXPECT_EQ(config.getValue("missing", 0.25f), 0.25f);
    EXPECT_EQ(config.getValue("missing", "fallback"), "fallback");
    EXPECT_EQ(capture.at(LogLevel::Warning),
        (std::vector<std::wstring>{
            L"Config value not a whole number: \"half\" in config file: typed.cfg value: 0.5 using default value: 5",
            // Not whole, whatever its size.
            L"Config value not a whole number: \"hugeFraction\" in config file: typed.cfg value: 2147483647.9 using "
            L"default value: 5",
            L"Config value not a whole number: \"lowFraction\" in config file: typed.cfg value: -2147483648.5 using "
            L"default value: 5",
            L"Config value not a number: \"word\" in config file: typed.cfg value: seven using default value: 5",
            L"Config value not a number: \"word\" in config file: typed.cfg value: seven using default value: 0.5",
            L"Config value not a boolean: \"name\" in config file: typed.cfg value: Ann using default value: 1",
            missingWarning("missing", "typed.cfg", L"0.25"),
            missingWarning("missing", "typed.cfg", L"fallback"),
        }));
}

// A number the type cannot hold is there all the same: its line says it is out of range, and only a
// missing or unconvertible value is "not found". Lua keeps its numbers as doubles, so a double holds
// every one; a float or an int only those within its range.
TEST(ConfigFileTest, ANumberBeyondTheTypesRangeIsToldOutOfRange)
{
    testsupport::writeFileInPlace("range.cfg", "huge = 1e39\nnegative = -1e39\nbig = 1e10\nfloatMax = 3.4e38\n");
    LogCapture capture;
    const ConfigFile config("range.cfg");
    const auto outOfRange = [](const std::string& key, const std::wstring& value, const std::wstring& shown) {
        return L"Config value out of range: \"" + toWide(key) + L"\" in config file: range.cfg value: " + value
            + L" using default value: " + shown;
    };
    const struct {
        std::function<bool()> read;
        std::wstring warning;
    } cases[] = {
        {[&] { return config.getValue("huge", 0.5f) == 0.5f; }, outOfRange("huge", L"1e+39", L"0.5")},
        {[&] { return config.getValue("negative", 0.5f) == 0.5f; }, outOfRange("negative", L"-1e+39", L"0.5")},
        {[&] { return config.getValue("huge", 0.5) == 1e39; }, L""},
        {[&] { return config.getValue("big", 7) == 7; }, outOfRange("big", L"10000000000", L"7")},
        {[&] { return config.getValue("big", 7.0f) == 1e10f; }, L""},
        {[&] { return config.getValue("floatMax", 0.5f) == 3.4e38f; }, L""},
        // A boolean holds 0 and 1 only.
        {[&] { return config.getValue("huge", true); }, outOfRange("huge", L"1e+39", L"1")},
        {[&] { return config.getValue("big", true); }, outOfRange("big", L"10000000000", L"1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toNarrow(c.warning));
        capture.clear();
        EXPECT_TRUE(c.read());
        EXPECT_EQ(capture.at(LogLevel::Warning),
            c.warning.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.warning});
    }
}

// A number that is not finite is there and readable, but no reader can use it: as every number type
// it is out of range, with the text the file gives it. Lua reads 1e309 as an infinity and 0/0 as NaN.
TEST(ConfigFileTest, ANumberThatIsNotFiniteIsOutOfRangeForEveryNumberType)
{
    testsupport::writeFileInPlace("finite.cfg", "over = 1e309\nunder = -1e309\nnotANumber = 0/0\n"
                                                "quotedNaN = 'NaN'\nquotedNan = 'nan'\nquotedInf = '-inf'\n");
    LogCapture capture;
    const ConfigFile config("finite.cfg");
    for (const std::string key : {"over", "under", "notANumber", "quotedNaN", "quotedNan", "quotedInf"}) {
        SCOPED_TRACE(key);
        const std::wstring line = L"Config value out of range: \"" + toWide(key) + L"\" in config file: finite.cfg value: "
            + toWide(config.getValue(key, std::string()));
        capture.clear();
        EXPECT_EQ(config.getValue(key, 0.5f), 0.5f);
        EXPECT_EQ(config.getValue(key, 0.25), 0.25);
        EXPECT_EQ(config.getValue(key, 7), 7);
        EXPECT_EQ(config.getValueInRange(key, 0.5f, 0.0f, 1.0f), 0.5f);
        EXPECT_EQ(capture.at(LogLevel::Warning),
            (std::vector<std::wstring>{line + L" using default value: 0.5", line + L" using default value: 0.25",
                line + L" using default value: 7", line + L" using default value: 0.5"}));
    }
}

// A reader's own bounds include both ends; a number outside them gives the default with the same line as
// a number the type cannot hold. A missing value keeps its own line, and a quiet file says nothing.
TEST(ConfigFileTest, ANumberOutsideItsReadersBoundsIsOutOfRange)
{
    testsupport::writeFileInPlace("bounds.cfg", "low = 2\nhigh = 5\nbelow = 1\nabove = 5.5\n");
    LogCapture capture;
    ConfigFile config("bounds.cfg");
    EXPECT_EQ(config.getValueInRange("low", 9, 2, 5), 2);
    EXPECT_EQ(config.getValueInRange("high", 9, 2, 5), 5);
    EXPECT_EQ(config.getValueInRange("high", 9.0, 2.0, 5.0), 5.0);
    EXPECT_TRUE(capture.at(LogLevel::Warning).empty());

    EXPECT_EQ(config.getValueInRange("below", 3, 2, 5), 3);
    EXPECT_EQ(config.getValueInRange("above", 3.0f, 2.0f, 5.0f), 3.0f);
    EXPECT_EQ(config.getValueInRange("missing", 3, 2, 5), 3);
    EXPECT_EQ(capture.at(LogLevel::Warning),
        (std::vector<std::wstring>{
            L"Config value out of range: \"below\" in config file: bounds.cfg value: 1 using default value: 3",
            L"Config value out of range: \"above\" in config file: bounds.cfg value: 5.5 using default value: 3",
            missingWarning("missing", "bounds.cfg", L"3")}));

    capture.clear();
    config.setQuiet(true);
    EXPECT_EQ(config.getValueInRange("below", 3, 2, 5), 3);
    EXPECT_TRUE(capture.at(LogLevel::Warning).empty());
}

TEST(ConfigFileTest, QuietFilesWarnAboutNothingAndTableValuesAreSkipped)
{
    testsupport::writeFileInPlace("tables.cfg", "size = 4\nlist = {1, 2}\n");
    {
        LogCapture capture;
        const ConfigFile quiet("tables.cfg", ConfigFile::Warnings::Silent);
        EXPECT_EQ(quiet.getValue("list", 7), 7);
        EXPECT_EQ(quiet.getValue("size", 0), 4);
        EXPECT_TRUE(capture.at(LogLevel::Warning).empty());
    }
    LogCapture capture;
    const ConfigFile loud("tables.cfg");
    EXPECT_FALSE(loud.hasValue("list"));
    EXPECT_EQ(capture.at(LogLevel::Warning),
              std::vector<std::wstring>{L"ConfigFile::load() - Unable to read config value from: \"tables.cfg\" key: list"});
}

TEST(ConfigFileTest, BadFilesKeepTheDefaultsAndWhatWasAlreadyRead)
{
    testsupport::writeFileInPlace("first.cfg", "kept = 1\n");
    testsupport::writeFileInPlace("syntax.cfg", "kept = 2\nbroken = = 3\n");
    testsupport::writeFileInPlace("raises.cfg", "kept = 3\nerror('stop')\n");
    testsupport::writeFileInPlace("calls.cfg", "kept = 4\nprint('no libraries here')\n");
    testsupport::writeFileInPlace("endless.cfg", "kept = 5\nwhile true do end\n");
    std::remove("nowhere.cfg");

    LogCapture capture;
    ConfigFile config("first.cfg");
    for (const char* bad : {"syntax.cfg", "raises.cfg", "calls.cfg", "endless.cfg"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(config.load(bad));
        EXPECT_EQ(config.getValue("kept", 0), 1);
    }
    ConfigFile fresh;
    EXPECT_TRUE(fresh.load("nowhere.cfg")); // a missing file loads as empty
    EXPECT_EQ(fresh.getName(), "nowhere.cfg");

    capture.clear();
    const ConfigFile broken("syntax.cfg");
    EXPECT_EQ(broken.getValue("kept", 9), 9);
    const auto errors = capture.at(LogLevel::Error);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].rfind(L"LuaParser::loadFile() - Error loading file: \"syntax.cfg\" error:syntax.cfg:2:", 0), 0u);
    EXPECT_EQ(errors[1], L"ConfigFile::ConfigFile() - Error loading config file: \"syntax.cfg\"");

    capture.clear();
    const ConfigFile endless("endless.cfg");
    EXPECT_EQ(endless.getValue("kept", 9), 9);
    ASSERT_EQ(capture.at(LogLevel::Error).size(), 2u);
    EXPECT_EQ(capture.at(LogLevel::Error)[0], L"LuaParser::loadFile() - Error loading file: \"endless.cfg\" "
                                        L"error:endless.cfg:2: stopped after 50000000 instructions");
}

TEST(ConfigFileTest, HexEscapesReadBackAsTheirBytes)
{
    // The form other writers of this format use for bytes outside the printable range.
    testsupport::writeFileInPlace("hex.cfg", "PlayerName = \"Ren\\xe9e \\x41\\x7F\\x00!\"\r\nPath = \"C:\\\\x41\"\r\n");
    LogCapture capture;
    const ConfigFile config("hex.cfg");
    EXPECT_TRUE(capture.at(LogLevel::Error).empty());
    EXPECT_EQ(config.getValue("PlayerName", std::string()), std::string("Ren\xe9" "e A\x7f" "\0!", 10));
    EXPECT_EQ(config.getValue("Path", std::string()), "C:\\x41");
}

TEST(ConfigFileTest, AGlobalNamedGDoesNotHideTheKeysWrittenThroughIt)
{
    std::remove("shadowed.cfg");
    {
        ConfigFile config("shadowed.cfg", ConfigFile::Warnings::Silent);
        config.setValue("_G", "a value of its own");
        for (int i = 0; i < 20; ++i) // enough keys that some follow _G in any traversal order
            config.setValue("key " + std::to_string(i), i);
        ASSERT_TRUE(config.save());
    }
    const std::string file = testsupport::readDataFile("shadowed.cfg");
    const std::string last = "_G = \"a value of its own\"\r\n";
    ASSERT_GE(file.size(), last.size());
    EXPECT_EQ(file.substr(file.size() - last.size()), last);

    testsupport::writeFileInPlace("more.cfg", "_G[\"more key\"] = 7\r\n");
    LogCapture capture;
    ConfigFile loaded("shadowed.cfg");
    EXPECT_TRUE(capture.at(LogLevel::Error).empty());
    EXPECT_EQ(loaded.getValue("key 19", -1), 19);
    EXPECT_EQ(loaded.getValue("_G", std::string()), "a value of its own");
    // A later file of the same object still reaches the globals through _G, and the value stays.
    EXPECT_TRUE(loaded.load("more.cfg"));
    EXPECT_EQ(loaded.getValue("more key", -1), 7);
    EXPECT_EQ(loaded.getValue("_G", std::string()), "a value of its own");
    ASSERT_TRUE(loaded.save());
    EXPECT_EQ(testsupport::readDataFile("more.cfg").find(last), testsupport::readDataFile("more.cfg").size() - last.size());
}

TEST(ConfigFileTest, SaveThenLoadGivesBackEveryValue)
{
    std::string everyByte;
    for (int byte = 0; byte < 256; ++byte)
        everyByte += static_cast<char>(byte);
    everyByte += "line one\r\nline two\\\"end\"";

    std::remove("roundtrip.cfg");
    {
        ConfigFile config("roundtrip.cfg", ConfigFile::Warnings::Silent);
        config.setValue("bytes", everyByte);
        config.setValue("SoundSystemEnabled", true);
        config.setValue("LogLevel", 4);
        config.setValue("MouseSensitivity", 0.1f);
        config.setValue("end", "reserved word");
        config.setValue("with space", std::string("odd key"));
        config.setValue("infinite", std::numeric_limits<float>::infinity());
        config.setValue("notANumber", std::numeric_limits<double>::quiet_NaN());
        EXPECT_EQ(config.getValue("bytes", std::string()), everyByte);
        EXPECT_EQ(config.getValue("MouseSensitivity", std::string()), "0.100000001");
        ASSERT_TRUE(config.save());
    }

    const std::string file = testsupport::readDataFile("roundtrip.cfg");
    EXPECT_NE(file.find("SoundSystemEnabled = 1\r\n"), std::string::npos);
    EXPECT_NE(file.find("LogLevel = 4\r\n"), std::string::npos);
    EXPECT_NE(file.find("MouseSensitivity = 0.10000000149012\r\n"), std::string::npos);
    EXPECT_NE(file.find("_G[\"end\"] = \"reserved word\"\r\n"), std::string::npos);
    EXPECT_NE(file.find("_G[\"with space\"] = \"odd key\"\r\n"), std::string::npos);
    EXPECT_EQ(file.find("_G ="), std::string::npos);
    EXPECT_NE(file.find("bytes = \"\\000\\001"), std::string::npos);

    LogCapture capture;
    const ConfigFile loaded("roundtrip.cfg");
    EXPECT_TRUE(capture.at(LogLevel::Error).empty());
    EXPECT_TRUE(capture.at(LogLevel::Warning).empty());
    EXPECT_EQ(loaded.getValue("bytes", std::string()), everyByte);
    EXPECT_TRUE(loaded.getValue("SoundSystemEnabled", false));
    EXPECT_EQ(loaded.getValue("LogLevel", 0), 4);
    EXPECT_EQ(loaded.getValue("MouseSensitivity", 0.0f), 0.1f);
    EXPECT_EQ(loaded.getValue("end", std::string()), "reserved word");
    EXPECT_EQ(loaded.getValue("with space", std::string()), "odd key");
    // The numbers that are not finite come back as themselves, which no reader takes as a number.
    EXPECT_EQ(loaded.getValue("infinite", std::string()), "inf");
    EXPECT_TRUE(loaded.getValue("notANumber", std::string()).ends_with("nan"));
    EXPECT_TRUE(capture.at(LogLevel::Warning).empty());
    EXPECT_EQ(loaded.getValue("infinite", 0.5f), 0.5f);
    EXPECT_EQ(loaded.getValue("notANumber", 0.5), 0.5);
    EXPECT_EQ(capture.at(LogLevel::Warning).size(), 2u);
}

// Booleans are saved as 0 and 1, whether set or read from a file an earlier build wrote with true and
// false, and read back in either form.
TEST(ConfigFileTest, BooleansAreSavedAsZeroAndOneAndReadInEitherForm)
{
    testsupport::writeFileInPlace("flags.cfg", "OldOn = true\r\nOldOff = false\r\nNumberOn = 1\r\n");
    {
        ConfigFile config("flags.cfg");
        EXPECT_TRUE(config.getValue("OldOn", false));
        EXPECT_FALSE(config.getValue("OldOff", true));
        EXPECT_TRUE(config.getValue("NumberOn", false));
        config.setValue("SetOn", true);
        config.setValue("SetOff", false);
        ASSERT_TRUE(config.save());
    }
    const std::string file = testsupport::readDataFile("flags.cfg");
    for (const char* line : {"OldOn = 1\r\n", "OldOff = 0\r\n", "NumberOn = 1\r\n", "SetOn = 1\r\n", "SetOff = 0\r\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line;
    EXPECT_EQ(file.find("true"), std::string::npos);
    EXPECT_EQ(file.find("false"), std::string::npos);

    LogCapture capture;
    const ConfigFile loaded("flags.cfg");
    EXPECT_TRUE(capture.at(LogLevel::Warning).empty());
    EXPECT_TRUE(loaded.getValue("OldOn", false));
    EXPECT_FALSE(loaded.getValue("OldOff", true));
    EXPECT_TRUE(loaded.getValue("SetOn", false));
    EXPECT_FALSE(loaded.getValue("SetOff", true));
}

TEST(ConfigFileTest, SaveFailsWhenTheFileCannotBeWritten)
{
    ConfigFile config("no_such_folder/settings.cfg", ConfigFile::Warnings::Silent);
    config.setValue("a", 1);
    EXPECT_FALSE(config.save());
    ConfigFile unnamed;
    EXPECT_FALSE(unnamed.save());
}

// Saving writes every number back as it was read, the signs of a zero and of a NaN included, whatever
// else the file holds, so that loading the saved file gives the same texts. (Lua keeps one constant for
// a zero of either sign in a file, and gives 0/0 the sign of this machine's division.)
TEST(ConfigFileTest, SavedNumbersReadBackWithTheirSigns)
{
    testsupport::writeFileInPlace("signs.cfg", "zero = 0\nnegatedNaN = -(0/0)\nquotient = 0/0\nminusOne = -1\n");
    std::map<std::string, std::string> read;
    {
        ConfigFile config("signs.cfg");
        config.setValue("minusZero", -0.0f);
        for (const std::string key : {"zero", "minusZero", "negatedNaN", "quotient", "minusOne"})
            read[key] = config.getValue(key, std::string());
        ASSERT_TRUE(config.save());
    }
    EXPECT_EQ(read["minusZero"], "-0");
    EXPECT_EQ(read["zero"], "0");
    EXPECT_NE(read["negatedNaN"], read["quotient"]);
    const ConfigFile saved("signs.cfg");
    for (const auto& [key, text] : read)
        EXPECT_EQ(saved.getValue(key, std::string()), text) << key;
}
