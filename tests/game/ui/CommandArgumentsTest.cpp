#include "game/ui/CommandArguments.h"
#include "game/ui/ScreenCommands.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Field = qv::CommandArguments::Field;
using Refusal = qv::CommandArguments::Refusal;
using tamsic::util::LogLevel;

// An argument is read by its command's fields, each of its kind, and nothing more or less (a command
// of one field reads the whole argument); a command the list does not name reads none and takes any.
TEST(CommandArgumentsTest, AnArgumentIsReadByItsCommandsFieldsOrRefused)
{
    const qv::CommandArguments arguments("Screen",
        {{"Flag", {Field::flag()}}, {"Kind", {Field::whole(0, 2)}}, {"Volume", {Field::number()}},
            {"Join", {Field::text(), Field::whole(1, 65535)}}, {"Row", {Field::whole(), Field::rest()}},
            {"Host", {Field::flag(), Field::restIfAny()}}, {"Icon", {Field::whole().orElse(-1)}}});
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
        {"Row", "3,Smith, Ann", true}, {"Row", "3,", true}, {"Row", "3", false}, {"Row", "x,Ann", false},
        {"Host", "1,0,4", true}, {"Host", "1", true}, {"Host", "", false},
        // A fallback is what the screen takes, never what a movie may send.
        {"Icon", "1", true}, {"Icon", "x", false},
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
    EXPECT_EQ(arguments.read("Host", "1")->text(1), "");
    EXPECT_TRUE(arguments.read("Flag", "true")->flag(0));
    EXPECT_FALSE(arguments.read("Flag", "0")->flag(0));
    EXPECT_FLOAT_EQ(arguments.read("Volume", "0.25")->number(0), 0.25f);
    EXPECT_TRUE(arguments.reads("Kind"));
    EXPECT_FALSE(arguments.reads("Other"));
}

// The screen takes a text not of its field's kind as the field's fallback, the whole argument of a
// command of one field too; fields missing or one too many are still refused.
TEST(CommandArgumentsTest, TheScreenTakesAFallbackForATextNotOfItsKind)
{
    const qv::CommandArguments arguments("Screen", {{"Icon", {Field::whole().orElse(-1)}},
                                                    {"Edit", {Field::whole(), Field::whole().orElse(0), Field::flag().orElse(0)}}});
    testsupport::LogCapture log;
    EXPECT_EQ(arguments.take("Icon", "x")->whole(0), -1);
    EXPECT_EQ(arguments.take("Icon", "1,0")->whole(0), -1);
    EXPECT_EQ(arguments.take("Icon", "1")->whole(0), 1);
    const auto edit = arguments.take("Edit", "3,x,maybe");
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->whole(0), 3);
    EXPECT_EQ(edit->whole(1), 0);
    EXPECT_FALSE(edit->flag(2));
    EXPECT_TRUE(log.at(LogLevel::Error).empty());
    for (const char* refused : {"x,2,1", "3,2", "3,2,1,0"})
        EXPECT_FALSE(arguments.take("Edit", refused).has_value()) << refused;
    EXPECT_EQ(log.at(LogLevel::Error).size(), 3u);
}

// A refused argument is one line: the command's own where a field's text is not of its kind (followed
// by nothing, the argument, or why), else the shared Error line that names the screen, the command and
// the argument. The command's trace line comes first either way.
TEST(CommandArgumentsTest, ARefusedArgumentIsLoggedOnceByItsCommandsLineOrTheSharedOne)
{
    const qv::CommandArguments arguments(
        "Screen", {{.name = "AddAI", .fields = {Field::whole(0, 2)}},
                   {.name = "WindowMode",
                    .fields = {Field::flag()},
                    .trace = "WindowMode: ",
                    .refusal = Refusal::warning("Could not set fullscreen mode")},
                   {.name = "Resolution",
                    .fields = {Field::whole(), Field::whole()},
                    .refusal = Refusal::warning("Could not get resolution from gui: ", Refusal::Then::Argument)},
                   {.name = "Host",
                    .fields = {Field::flag(), Field::restIfAny()},
                    .refusal = Refusal::error("Unable to host game: ")}});
    struct Case {
        const char* command;
        const char* argument;
        LogLevel level;
        const wchar_t* line;
    };
    const Case cases[] = {
        {"AddAI", "", LogLevel::Error, L"Screen - AddAI refused its argument \"\""},
        {"AddAI", "3", LogLevel::Error, L"Screen - AddAI refused its argument \"3\""},
        {"WindowMode", "yes", LogLevel::Warning, L"Could not set fullscreen mode"},
        {"Resolution", "1024,wide", LogLevel::Warning, L"Could not get resolution from gui: 1024,wide"},
        {"Resolution", "1024", LogLevel::Error, L"Screen - Resolution refused its argument \"1024\""},
        {"Host", "maybe,0", LogLevel::Error, L"Unable to host game: not a bool: \"maybe\""},
    };
    testsupport::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.argument);
        log.clear();
        EXPECT_FALSE(arguments.take(c.command, c.argument).has_value());
        EXPECT_EQ(log.at(c.level), std::vector<std::wstring>{c.line});
        EXPECT_EQ(log.at(LogLevel::Warning).size() + log.at(LogLevel::Error).size(), 1u);
    }
    log.clear();
    EXPECT_EQ(arguments.take("AddAI", "2")->whole(0), 2);
    EXPECT_TRUE(arguments.take("WindowMode", "1")->flag(0));
    EXPECT_TRUE(log.at(LogLevel::Error).empty());
    EXPECT_EQ(log.at(LogLevel::Trace), std::vector<std::wstring>{L"WindowMode: 1"});
    log.clear();
    arguments.take("WindowMode", "yes");
    EXPECT_EQ(log.at(LogLevel::Trace), std::vector<std::wstring>{L"WindowMode: yes"});
}

struct Screen {
    std::vector<std::string> done;
};

// A screen's command runs its handler with the values read, or after a refusal the handler for a
// refused argument, if it has one; a command the list does not name is left to the screen.
TEST(CommandArgumentsTest, AScreensCommandRunsItsHandlerOrItsRefusedOne)
{
    using Commands = qv::ScreenCommands<Screen>;
    const Commands commands(
        "Screen", {{.name = "Join",
                    .fields = {Field::text(), Field::whole(1, 65535)},
                    .handler = [](Screen& screen, const Commands::Call& call) {
                        screen.done.push_back(call.values.text(0) + " " + std::to_string(call.values.whole(1)));
                    },
                    .refused = [](Screen& screen, const Commands::Call& call) {
                        screen.done.push_back("popup " + call.argument);
                    }},
                   {.name = "AddAI",
                    .fields = {Field::whole(0, 2)},
                    .handler = [](Screen& screen, const Commands::Call& call) { screen.done.push_back(call.values.text(0)); }}});
    testsupport::LogCapture log;
    Screen screen;
    EXPECT_TRUE(commands.run(screen, nullptr, "Join", "127.0.0.1,4000"));
    EXPECT_TRUE(commands.run(screen, nullptr, "Join", "127.0.0.1"));
    EXPECT_TRUE(commands.run(screen, nullptr, "AddAI", "5"));
    EXPECT_TRUE(commands.run(screen, nullptr, "AddAI", "1"));
    EXPECT_FALSE(commands.run(screen, nullptr, "Back", ""));
    EXPECT_EQ(screen.done, (std::vector<std::string>{"127.0.0.1 4000", "popup 127.0.0.1", "1"}));
    EXPECT_EQ(log.at(LogLevel::Error).size(), 2u);
}

} // namespace
