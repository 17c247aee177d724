/*
 * Checks how typed values are read out of Lua tables into C++ variables, and how script files are
 * loaded. The fixture runs a chunk that builds one table of good and bad entries, and the tests
 * pass it to the static readers. Presence decides whether an absent entry fails the read or is
 * accepted. Return value, output variable and exact log lines are checked together, so a changed
 * message or level breaks a test just as a changed result does.
 */
#include "engine/core/LuaParser.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace tamsic;
using namespace tamsic::util;
using Presence = LuaParser::Presence;
using platform::lua::LuaLibraries;
using platform::lua::LuaObject;
using platform::lua::LuaState;
using testsupport::LogCapture;

namespace {

class LuaParserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        // If the chunk fails, the ASSERT ends SetUp and the test body doesn't run, with Lua's
        // message in the output. Several entries are wrong on purpose: huge holds a number beyond
        // the range of float, and badColor has a text in third place.
        ASSERT_TRUE(m_state.runChunk(R"(
            t = {
                half = 2.5, seven = "7", word = "seven", three = 3, flag = true, one = 1,
                pair = {1, 2}, four = {1, 2, 3, 4}, named = {x = 1, y = 2, z = 3}, list = {4, 5, 6},
                badColor = {0.25, 0.5, "x", 1}, color = {0.1, 0.2, 0.3, 0.4}, sub = {}, huge = {1, -1e39, 3},
            })",
                                     "fixture.lua", error))
            << error;
        m_table = m_state.getGlobal("t");
    }

    // Members are destroyed in reverse order, so the table reference goes before the state it
    // belongs to. Keep m_state declared first.
    LuaState m_state{LuaLibraries::Definitions};
    LuaObject m_table;
    LogCapture m_log;
};

} // namespace

TEST_F(LuaParserTest, ScalarReadsConvertWholeTextsOnly)
{
    // A whole number is not cut out of 2.5, while the text "7" converts. The refused word and flag
    // leave the 7 from the read before them in place.
    int whole = -1;
    EXPECT_FALSE(LuaParser::readAttribute("half", m_table, whole, Presence::Required));
    EXPECT_TRUE(LuaParser::readAttribute("seven", m_table, whole, Presence::Required));
    EXPECT_EQ(whole, 7);
    EXPECT_FALSE(LuaParser::readAttribute("word", m_table, whole, Presence::Required));
    EXPECT_FALSE(LuaParser::readAttribute("flag", m_table, whole, Presence::Required));
    EXPECT_EQ(whole, 7);

    std::string text;
    EXPECT_TRUE(LuaParser::readAttribute("three", m_table, text, Presence::Required));
    EXPECT_EQ(text, "3");

    float value = 9.0f;
    EXPECT_TRUE(LuaParser::readAttribute("half", m_table, value, Presence::Required));
    EXPECT_EQ(value, 2.5f);
    // An absent optional entry counts as success and leaves the variable alone, so a caller can
    // put its default there beforehand. The same absence fails when required.
    EXPECT_TRUE(LuaParser::readAttribute("absent", m_table, value, Presence::Optional));
    EXPECT_EQ(value, 2.5f);
    EXPECT_FALSE(LuaParser::readAttribute("absent", m_table, value, Presence::Required));

    // Errors come in the order of the calls: three entries that are there but don't convert, then
    // the missing one. Its optional read gave the same text at Debug.
    EXPECT_EQ(m_log.at(LogLevel::Error), (std::vector<std::wstring>{
                                       L"LuaParser::readAttribute() - Invalid attribute value: \"half\"",
                                       L"LuaParser::readAttribute() - Invalid attribute value: \"word\"",
                                       L"LuaParser::readAttribute() - Invalid attribute value: \"flag\"",
                                       L"LuaParser::readAttribute() - Could not find attribute: \"absent\"",
                                   }));
    EXPECT_EQ(m_log.at(LogLevel::Debug),
              std::vector<std::wstring>{L"LuaParser::readAttribute() - Could not find attribute: \"absent\""});
    EXPECT_EQ(m_log.at(LogLevel::Trace).front(), L"LuaParser::readAttribute() - Reading attribute: \"half\"");
}

TEST_F(LuaParserTest, BoolReadsAcceptOnlyBooleans)
{
    bool flag = false;
    EXPECT_TRUE(LuaParser::readBoolAttribute("flag", m_table, flag, Presence::Required));
    EXPECT_TRUE(flag);
    // The number 1 isn't taken for true. Reading it as optional reports success even so, and the
    // only trace of the wrong type is the same message at Debug.
    EXPECT_FALSE(LuaParser::readBoolAttribute("one", m_table, flag, Presence::Required));
    EXPECT_TRUE(LuaParser::readBoolAttribute("one", m_table, flag, Presence::Optional));
    EXPECT_FALSE(LuaParser::readBoolAttribute("none", m_table, flag, Presence::Required));
    const std::wstring notBoolean = L"LuaParser::readBoolAttribute() - Invalid attribute value: \"one\", value is not a boolean.";
    EXPECT_EQ(m_log.at(LogLevel::Error),
              (std::vector<std::wstring>{notBoolean, L"LuaParser::readBoolAttribute() - Could not find attribute: \"none\""}));
    EXPECT_EQ(m_log.at(LogLevel::Debug), std::vector<std::wstring>{notBoolean});
}

TEST_F(LuaParserTest, VectorsAndColoursNeedExactlyTheirCountOfNumbers)
{
    const std::wstring vectorPrefix = L"LuaParser::readVector3Attribute() - ";
    // The nines would show a write by any of the three refused reads. Two tables have the wrong
    // count, and "three" is a plain number, which gets a message of its own.
    Vector3 v{9, 9, 9};
    EXPECT_FALSE(LuaParser::readVector3Attribute("pair", m_table, v, Presence::Required));
    EXPECT_FALSE(LuaParser::readVector3Attribute("four", m_table, v, Presence::Required));
    EXPECT_FALSE(LuaParser::readVector3Attribute("three", m_table, v, Presence::Required));
    EXPECT_EQ(v, (Vector3{9, 9, 9}));
    EXPECT_TRUE(LuaParser::readVector3Attribute("list", m_table, v, Presence::Required));
    EXPECT_EQ(v, (Vector3{4, 5, 6}));
    EXPECT_TRUE(LuaParser::readVector3Attribute("named", m_table, v, Presence::Required)); // three entries, any order
    // Lua visits named keys in no fixed order, so 1, 2 and 3 may land in any component and only
    // their sum is certain. Scripts that care which is which have to use a list.
    EXPECT_EQ(v.x + v.y + v.z, 6.0f);
    // The y from the named table isn't known in advance, so it is saved first. It is the component
    // that the second entry, -1e39, would go to; float ends near 3.4e38.
    const float y = v.y;
    EXPECT_FALSE(LuaParser::readVector3Attribute("huge", m_table, v, Presence::Required)); // no float holds -1e39
    EXPECT_EQ(v.y, y);

    Color c{};
    // A failed colour read can leave a mix: 0.25 and 0.5 are stored, "x" stops the read, and the 1
    // after it never arrives, so the last two stay 0. A caller must not use the colour after
    // false.
    EXPECT_FALSE(LuaParser::readColorAttribute("badColor", m_table, c, Presence::Required));
    EXPECT_EQ(c, (Color{0.25f, 0.5f, 0.0f, 0.0f})); // written up to the bad entry
    EXPECT_TRUE(LuaParser::readColorAttribute("missing", m_table, c, Presence::Optional));
    EXPECT_FALSE(LuaParser::readColorAttribute("pair", m_table, c, Presence::Required));
    EXPECT_TRUE(LuaParser::readColorAttribute("color", m_table, c, Presence::Required));
    EXPECT_EQ(c, (Color{0.1f, 0.2f, 0.3f, 0.4f}));

    // Spacing and the accent U+00B4 are part of the comparison, down to the double space in the
    // badColor line.
    EXPECT_EQ(m_log.at(LogLevel::Error),
              (std::vector<std::wstring>{
                  vectorPrefix + L"Attribute: \"pair\" don\u00B4t contain 3 elements, invalid format",
                  vectorPrefix + L"Attribute: \"four\" don\u00B4t contain 3 elements, invalid format",
                  vectorPrefix + L"Attribute: \"three\" is not a valid vector attribute",
                  vectorPrefix + L"Attribute: \"huge\" element out of range: -1e+39",
                  L"LuaParser::readColorAttribute() -  Invalid color element in attribute: \"badColor\"",
                  L"LuaParser::readColorAttribute() - Attribute: \"pair\" don\u00B4t contain 4 elements, invalid format",
              }));
    // The absent colour was read as optional, so it is told at Debug only, with a text that says
    // required all the same.
    EXPECT_EQ(m_log.at(LogLevel::Debug),
              std::vector<std::wstring>{L"LuaParser::readColorAttribute() - Could not find required color attribute: \"missing\""});
}

TEST_F(LuaParserTest, StringAndParameterTablesAreReadAndOtherValuesRefusedWithALogLine)
{
    std::string error;
    // The nested tables in p and s are passed over without failing the read or logging a line,
    // whereas the boolean in bad refuses the whole table.
    ASSERT_TRUE(m_state.runChunk("p = {a = 1, b = 'x', c = {}}  bad = {a = 1, b = true}  s = {'one', 2, {}}",
                                 "more.lua", error));
    std::map<std::string, std::string> parameters;
    EXPECT_TRUE(LuaParser::readTableParameters(m_state.getGlobal("p"), parameters));
    EXPECT_EQ(parameters, (std::map<std::string, std::string>{{"a", "1"}, {"b", "x"}}));
    // Since Lua may visit a before or after the refused b, what this read leaves in the map isn't
    // certain and isn't compared. The global "nothing" was never set, so the next call gets no
    // table at all and logs the other message.
    EXPECT_FALSE(LuaParser::readTableParameters(m_state.getGlobal("bad"), parameters));
    EXPECT_FALSE(LuaParser::readTableParameters(m_state.getGlobal("nothing"), parameters));

    std::vector<std::string> strings;
    EXPECT_TRUE(LuaParser::readStringTable(m_state.getGlobal("s"), strings));
    EXPECT_EQ(strings, (std::vector<std::string>{"one", "2"}));
    EXPECT_FALSE(LuaParser::readStringTable(m_state.getGlobal("bad"), strings));

    EXPECT_EQ(m_log.at(LogLevel::Error),
              (std::vector<std::wstring>{
                  L"LuaParser::readTableParameters() -Invalid value in table object, value not convertable to string!",
                  L"LuaParser::readTableParameters() - Invalid parameters table, object is not a table!",
                  L"LuaParser::readStringTable() - Invalid value in table object, value not convertable to string!",
              }));
}

TEST_F(LuaParserTest, LoadFileReportsLuaErrorsButNotUnreadableFiles)
{
    // Each unnamed stream closes at the end of its statement, so the scripts are complete on disk
    // before they are loaded.
    std::ofstream("broken.lua") << "a = 1\nb = = 2\n";
    std::ofstream("good.lua") << "loaded = 'yes'\n";
    std::ofstream("endless.lua") << "loaded = 'no'\nrepeat until false\n";
    std::remove("absent.lua");

    EXPECT_FALSE(LuaParser::loadFile("broken.lua", m_state));
    // A file that can't be opened still returns true. Only the file reader's error line tells of
    // it, so a caller can't take true to mean that the script ran.
    EXPECT_TRUE(LuaParser::loadFile("absent.lua", m_state));
    EXPECT_FALSE(LuaParser::loadFile("endless.lua", m_state));
    // Runs last on purpose: endless.lua has already set loaded to 'no', so reading 'yes' shows
    // that the state still runs scripts after a syntax error and a stopped loop.
    EXPECT_TRUE(LuaParser::loadFile("good.lua", m_state));
    EXPECT_EQ(m_state.getGlobal("loaded").toString(), "yes");

    const auto errors = m_log.at(LogLevel::Error);
    // An ASSERT because the indexes up to 2 below would run past a shorter list.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[2], L"LuaParser::loadFile() - Error loading file: \"endless.lua\" error:endless.lua:2: stopped "
                         L"after 50000000 instructions");
    // Finding the text at position 0 means that the line starts with it. What follows is Lua's own
    // wording of the syntax error, which is left out of the comparison.
    EXPECT_EQ(errors[0].rfind(L"LuaParser::loadFile() - Error loading file: \"broken.lua\" error:broken.lua:2:", 0), 0u)
        << toNarrow(errors[0]);
    EXPECT_EQ(errors[1], L"Could not create file buffer for file: absent.lua. Could not open file.");
    EXPECT_EQ(m_log.at(LogLevel::Trace).front(), L"LuaParser::loadFile() - file: broken.lua");
}
