#include "engine/core/Exception.h"
#include "engine/core/Log.h"
#include "engine/core/LogFile.h"
#include "engine/core/LogTarget.h"
#include "support/GameDataFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

using namespace tamsic::util;

namespace {

std::tm march7th2008()
{
    std::tm t{};
    t.tm_year = 108;
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 3;
    return t;
}

struct RecordingTarget : LogTarget {
    std::vector<std::wstring> lines;
    void write(const std::wstring& line, LogLevel) override { lines.push_back(line); }
};

class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setLogClock(march7th2008);
        setLogLevel(LogLevel::Trace);
    }
    void TearDown() override
    {
        setLogClock({});
        setLogLevel(LogLevel::Trace);
    }
};

} // namespace

TEST_F(LogTest, FileLineMatchesTheFormatWithCrLf)
{
    std::remove("format.log");
    {
        LogFile file("format.log", LogLevel::Trace);
        log(LogLevel::Info, "Initializing application.");
    }
    EXPECT_EQ(testsupport::readDataFile("format.log"), "[2008-3-7][9:5:3] Info - Initializing application.\r\n");
}

TEST_F(LogTest, ThresholdIgnoresLevelsOutsideTheRange)
{
    setLogLevel(LogLevel::Warning);
    setLogLevel(static_cast<LogLevel>(6));
    EXPECT_EQ(getLogLevel(), LogLevel::Warning);
    setLogLevel(static_cast<LogLevel>(-1));
    EXPECT_EQ(getLogLevel(), LogLevel::Warning);

    RecordingTarget target;
    addLogTarget(&target);
    log(LogLevel::Info, "dropped");
    log(LogLevel::Error, "kept ", 1.5f);
    removeLogTarget(&target);
    ASSERT_EQ(target.lines.size(), 1u);
    EXPECT_EQ(target.lines[0], L"[2008-3-7][9:5:3] Error - kept 1.5\n");
}

TEST(LogLevelTest, SettingValuesZeroToFiveAreTheLevelsInOrderAndOthersNone)
{
    const LogLevel inOrder[] = {LogLevel::Trace, LogLevel::Debug, LogLevel::Info,
                                LogLevel::Warning, LogLevel::Error, LogLevel::Fatal};
    for (std::int32_t value = 0; value < 6; ++value) {
        EXPECT_EQ(toLogLevel(value), inOrder[value]) << value;
        EXPECT_EQ(static_cast<std::int32_t>(inOrder[value]), value);
    }
    EXPECT_EQ(toLogLevel(-1), std::nullopt);
    EXPECT_EQ(toLogLevel(6), std::nullopt);
    EXPECT_EQ(logLevelName(LogLevel::Warning), "Warning");
}

TEST_F(LogTest, TargetRegisteredTwiceGetsEachLineOnceAndUnknownLevelHasNoName)
{
    RecordingTarget target;
    addLogTarget(&target);
    addLogTarget(&target);
    logMessage(static_cast<LogLevel>(7), L"odd");
    removeLogTarget(&target);
    logMessage(LogLevel::Info, L"after removal");
    ASSERT_EQ(target.lines.size(), 1u);
    EXPECT_EQ(target.lines[0], L"[2008-3-7][9:5:3]  - odd\n");
}

TEST_F(LogTest, FloatsUseTenSignificantDigits)
{
    RecordingTarget target;
    addLogTarget(&target);
    log(LogLevel::Info, 3.14159265358979);
    removeLogTarget(&target);
    ASSERT_EQ(target.lines.size(), 1u);
    EXPECT_EQ(target.lines[0], L"[2008-3-7][9:5:3] Info - 3.141592654\n");
}

// Every character reaches the log file and the topic files whole, in UTF-8: Greek, CJK, a character
// beyond U+FFFF, and narrow text (a file name on disk) that is UTF-8 or a single byte per character.
TEST_F(LogTest, FileAndTopicLinesHoldEveryCharacterInUtf8)
{
    struct Row {
        const char* what;
        std::wstring wide;
        std::string narrow;
        std::string written;
    };
    const Row rows[] = {
        {"Greek", L"\u03A9mega", "", "\xCE\xA9mega"},
        {"CJK", L"\u73A9\u5BB6", "", "\xE7\x8E\xA9\xE5\xAE\xB6"},
        {"beyond U+FFFF", L"A\U0001F600B", "", "A\xF0\x9F\x98\x80" "B"},
        {"Latin-1", L"caf\u00E9", "", "caf\xC3\xA9"},
        {"narrow UTF-8", L"", "/home/\xCE\xA9/x.cfg", "/home/\xCE\xA9/x.cfg"},
        {"narrow single bytes", L"", "caf\xE9", "caf\xC3\xA9"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::remove("utf8.log");
        std::remove("utf8topic.log");
        {
            LogFile file("utf8.log", LogLevel::Trace);
            log(LogLevel::Info, "[", row.wide, row.narrow, "] joined");
        }
        logTopic(LogLevel::Info, "utf8topic", L"[", row.wide, row.narrow, L"]\nsecond line");
        EXPECT_EQ(testsupport::readDataFile("utf8.log"), "[2008-3-7][9:5:3] Info - [" + row.written + "] joined\r\n");
        EXPECT_EQ(testsupport::readDataFile("utf8topic.log"),
                  "[2008-3-7][9:5:3] Info - [" + row.written + "]\r\nsecond line\r\n");
    }
}

TEST_F(LogTest, TopicFilesAreAppendedNeverTruncated)
{
    std::remove("topic.log");
    logTopic(LogLevel::Info, "topic", "first");
    logTopic(LogLevel::Warning, "topic", "second\nand third");
    EXPECT_EQ(testsupport::readDataFile("topic.log"), "[2008-3-7][9:5:3] Info - first\r\n"
                                    "[2008-3-7][9:5:3] Warning - second\r\nand third\r\n");
}

TEST_F(LogTest, UnopenableLogFileThrows)
{
    try {
        LogFile file("no/such/folder/x.log", LogLevel::Info);
        FAIL() << "expected LogFileException";
    } catch (const LogFileException& e) {
        EXPECT_STREQ(e.what(), "Unable to open log file: no/such/folder/x.log");
    }
}
