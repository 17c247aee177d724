#include "engine/core/Exception.h"
#include "engine/core/Log.h"
#include "engine/core/LogFile.h"
#include "engine/core/LogTarget.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

using namespace tamsic::util;

namespace {

std::string readAll(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
    void write(const std::wstring& line, std::int32_t) override { lines.push_back(line); }
};

class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setLogClock(march7th2008);
        setLogLevel(LOG_TRACE);
    }
    void TearDown() override
    {
        setLogClock({});
        setLogLevel(LOG_TRACE);
    }
};

} // namespace

TEST_F(LogTest, FileLineMatchesTheFormatWithCrLf)
{
    std::remove("format.log");
    {
        LogFile file("format.log", LOG_TRACE);
        log(LOG_INFO, "Initializing application.");
    }
    EXPECT_EQ(readAll("format.log"), "[2008-3-7][9:5:3] Info - Initializing application.\r\n");
}

TEST_F(LogTest, ThresholdIgnoresLevelsOutsideTheRange)
{
    setLogLevel(LOG_WARNING);
    setLogLevel(6);
    EXPECT_EQ(getLogLevel(), LOG_WARNING);
    setLogLevel(-1);
    EXPECT_EQ(getLogLevel(), LOG_WARNING);

    RecordingTarget target;
    addLogTarget(&target);
    log(LOG_INFO, "dropped");
    log(LOG_ERROR, "kept ", 1.5f);
    removeLogTarget(&target);
    ASSERT_EQ(target.lines.size(), 1u);
    EXPECT_EQ(target.lines[0], L"[2008-3-7][9:5:3] Error - kept 1.5\n");
}

TEST_F(LogTest, TargetRegisteredTwiceGetsEachLineOnceAndUnknownLevelHasNoName)
{
    RecordingTarget target;
    addLogTarget(&target);
    addLogTarget(&target);
    logMessage(7, L"odd");
    removeLogTarget(&target);
    logMessage(LOG_INFO, L"after removal");
    ASSERT_EQ(target.lines.size(), 1u);
    EXPECT_EQ(target.lines[0], L"[2008-3-7][9:5:3]  - odd\n");
}

TEST_F(LogTest, FloatsUseTenSignificantDigitsAndWideCharactersAbove255BecomeZeroBytes)
{
    std::remove("narrow.log");
    {
        LogFile file("narrow.log", LOG_TRACE);
        log(LOG_INFO, 3.14159265358979, L" a\u0100b");
    }
    const std::string expected = std::string("[2008-3-7][9:5:3] Info - 3.141592654 a") + '\0' + '\0' + "\r\n";
    EXPECT_EQ(readAll("narrow.log"), expected);
}

TEST_F(LogTest, TopicFilesAreAppendedNeverTruncated)
{
    std::remove("topic.log");
    logTopic(LOG_INFO, "topic", "first");
    logTopic(LOG_WARNING, "topic", "second\nand third");
    logTopic(LOG_ERROR, "topic", L"wide \u0100");
    EXPECT_EQ(readAll("topic.log"), "[2008-3-7][9:5:3] Info - first\r\n"
                                    "[2008-3-7][9:5:3] Warning - second\r\nand third\r\n"
                                    "[2008-3-7][9:5:3] Error - wide " + std::string(1, '\0') + "\r\n");
}

TEST_F(LogTest, UnopenableLogFileThrows)
{
    try {
        LogFile file("no/such/folder/x.log", LOG_INFO);
        FAIL() << "expected LogFileException";
    } catch (const LogFileException& e) {
        EXPECT_STREQ(e.what(), "Unable to open log file: no/such/folder/x.log");
    }
}
