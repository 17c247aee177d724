#include "game/ui/CommandArguments.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Field = qv::CommandArguments::Field;

// An argument is read by its command's fields, each of its kind, and nothing more or less; a command
// the list does not name reads none and takes any.
TEST(CommandArgumentsTest, AnArgumentIsReadByItsCommandsFieldsOrRefused)
{
    const qv::CommandArguments arguments("Screen",
        {{"Flag", {Field::flag()}}, {"Kind", {Field::whole(0, 2)}}, {"Volume", {Field::number()}},
            {"Join", {Field::text(), Field::whole(1, 65535)}}, {"Row", {Field::whole(), Field::rest()}}});
    struct Case {
        const char* command;
        const char* argument;
        bool read;
    };
    const Case cases[] = {
        {"Flag", "1", true}, {"Flag", "0", true}, {"Flag", "true", true}, {"Flag", "false", true},
        {"Flag", "yes", false}, {"Flag", "True", false}, {"Flag", "", false}, {"Flag", " 1", false},
        {"Flag", "01", false}, {"Flag", "1,1", false},
        {"Kind", "0", true}, {"Kind", "2", true}, {"Kind", "3", false}, {"Kind", "-1", false},
        {"Kind", "", false}, {"Kind", "1.0", false}, {"Kind", "hard", false}, {"Kind", "99999999999", false},
        {"Volume", "0.25", true}, {"Volume", "-2", true}, {"Volume", "1e38", true}, {"Volume", "nan", false},
        {"Volume", "inf", false}, {"Volume", "1e39", false}, {"Volume", "loud", false},
        {"Join", "127.0.0.1,4000", true}, {"Join", "127.0.0.1", false}, {"Join", ",4000", false},
        {"Join", "127.0.0.1,0", false}, {"Join", "127.0.0.1,65536", false}, {"Join", "127.0.0.1,4000,1", false},
        {"Row", "3,Smith, Ann", true}, {"Row", "3,", true}, {"Row", "3", true}, {"Row", "x,Ann", false},
        {"Other", "", true}, {"Other", "anything, at all", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(arguments.read(c.command, c.argument).has_value(), c.read) << c.command << " \"" << c.argument << "\"";

    const auto join = arguments.read("Join", "127.0.0.1,4000");
    ASSERT_TRUE(join);
    EXPECT_EQ(join->text(0), "127.0.0.1");
    EXPECT_EQ(join->whole(1), 4000);
    const auto row = arguments.read("Row", "3,Smith, Ann");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->whole(0), 3);
    EXPECT_EQ(row->text(1), "Smith, Ann");
    EXPECT_TRUE(arguments.read("Flag", "true")->flag(0));
    EXPECT_FALSE(arguments.read("Flag", "0")->flag(0));
    EXPECT_FLOAT_EQ(arguments.read("Volume", "0.25")->number(0), 0.25f);
    EXPECT_TRUE(arguments.reads("Kind"));
    EXPECT_FALSE(arguments.reads("Other"));
}

// A refused argument is taken with one Error line that names the screen, the command and the argument.
TEST(CommandArgumentsTest, ARefusedArgumentIsLoggedOnceWithItsScreenAndCommand)
{
    const qv::CommandArguments arguments("PauseMenu", {{"AddAI", {Field::whole(0, 2)}}});
    testsupport::LogCapture log;
    EXPECT_FALSE(arguments.take("AddAI", "").has_value());
    EXPECT_EQ(log.at(tamsic::util::LogLevel::Error),
        std::vector<std::wstring>{L"PauseMenu - AddAI refused its argument \"\""});
    log.clear();
    EXPECT_EQ(arguments.take("AddAI", "2")->whole(0), 2);
    EXPECT_TRUE(log.at(tamsic::util::LogLevel::Error).empty());
}

} // namespace
