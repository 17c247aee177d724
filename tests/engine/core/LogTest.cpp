/*
 * Checks the text of log lines and the three places they go: log files, topic files and registered
 * targets. The clock and the threshold are set through free functions and outlast a test, so the
 * fixture pins both before each test and resets them after it. With the time fixed, whole lines
 * can be compared exactly. Files hold UTF-8 ending in CR LF, while targets get wide text ending in
 * a single LF.
 */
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

// tm_year counts from 1900 and tm_mon from 0, so 108 and 2 give March 2008. The single-digit
// fields show that the stamp isn't padded: [2008-3-7][9:5:3].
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

// Registered by address, so a test has to remove it before it goes out of scope, or the next line
// would be written to a dead object.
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
        // Without this reset the fixed date would carry over into tests outside the fixture, as
        // would the Warning threshold that one test leaves set.
        setLogClock({});
        setLogLevel(LogLevel::Trace);
    }
};

} // namespace

TEST_F(LogTest, FileLineMatchesTheFormatWithCrLf)
{
    std::remove("format.log");
    {
        // The inner block ends the LogFile before the file is read back, so the comparison doesn't
        // depend on when it flushes.
        LogFile file("format.log", LogLevel::Trace);
        log(LogLevel::Info, "Initializing application.");
    }
    EXPECT_EQ(testsupport::readDataFile("format.log"), "[2008-3-7][9:5:3] Info - Initializing application.\r\n");
}

TEST_F(LogTest, ThresholdIgnoresLevelsOutsideTheRange)
{
    setLogLevel(LogLevel::Warning);
    // The levels run from 0 to 5, so 6 and -1 are the nearest values outside. Neither is clamped
    // to an end of the range: the threshold stays at Warning (3), which drops Info (2) and keeps
    // Error (4).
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
    // A level's place in this array is its expected number, so one table checks the conversion in
    // both directions. Reordering the enum would change what a stored setting means.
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
    // Level 7 passes the threshold, and its empty name leaves two spaces before the dash. The
    // single recorded line covers both the double registration and the removal, which one call
    // completes.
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
    // Ten significant digits are one before the point and nine after, with the last rounded:
    // 3.14159265358979 becomes 3.141592654.
    log(LogLevel::Info, 3.14159265358979);
    removeLogTarget(&target);
    ASSERT_EQ(target.lines.size(), 1u);
    EXPECT_EQ(target.lines[0], L"[2008-3-7][9:5:3] Info - 3.141592654\n");
}

// Every character reaches the log file and the topic files whole, in UTF-8: Greek, CJK, a character
// beyond U+FFFF, and narrow text (a file name on disk) that is UTF-8 or a single byte per character.
TEST_F(LogTest, FileAndTopicLinesHoldEveryCharacterInUtf8)
{
    // A row fills either wide or narrow and leaves the other empty, so the same log call serves
    // both kinds of text.
    struct Row {
        const char* what;
        std::wstring wide;
        std::string narrow;
        std::string written;
    };
    // The split literal keeps the B out of the hex escape before it, which would otherwise take it
    // as another digit. A lone E9 isn't valid UTF-8, so that row is taken as one byte per
    // character and written as C3 A9.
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
        // The topic's name plus .log is the file it goes to.
        logTopic(LogLevel::Info, "utf8topic", L"[", row.wide, row.narrow, L"] joined");
        EXPECT_EQ(testsupport::readDataFile("utf8.log"), "[2008-3-7][9:5:3] Info - [" + row.written + "] joined\r\n");
        EXPECT_EQ(testsupport::readDataFile("utf8topic.log"), "[2008-3-7][9:5:3] Info - [" + row.written + "] joined\r\n");
    }
}

TEST_F(LogTest, TopicFilesAreAppendedNeverTruncated)
{
    std::remove("topic.log");
    logTopic(LogLevel::Info, "topic", "first");
    // The line feed inside the message comes out as a backslash and an n, so two calls give
    // exactly two lines.
    logTopic(LogLevel::Warning, "topic", "second\nand third");
    EXPECT_EQ(testsupport::readDataFile("topic.log"), "[2008-3-7][9:5:3] Info - first\r\n"
                                    "[2008-3-7][9:5:3] Warning - second\\nand third\r\n");
}

// A value a peer chose (a player's name, a chat line) cannot forge a line of the log, ring the bell or
// send a terminal's escape sequence to whoever reads it: each control character is written escaped, in
// the log file, the topic files and what every target gets.
TEST_F(LogTest, ControlCharactersInALoggedValueAreWrittenEscapedSoEveryValueStaysOnItsOwnLine)
{
    struct Row {
        const char* what;
        std::wstring value;
        std::string written;
    };
    const Row rows[] = {
        {"a name with a line feed", L"E\n[9][9] Fatal - X", "E\\n[9][9] Fatal - X"},
        {"a chat line with CR LF and a tab", L"hi\r\n[9][9] Error -\ty", "hi\\r\\n[9][9] Error -\\ty"},
        {"NUL, BEL and ESC", std::wstring(L"a\0b\a c\x1B[31m", 11), "a\\x00b\\x07 c\\x1B[31m"},
        {"DEL and C1", L"x\x7F\x85\x9By", "x\\x7F\\x85\\x9By"},
        {"line separator and right-to-left override", L"a\u2028evil\u202Etxt", "a\\u2028evil\\u202Etxt"},
        {"nothing to escape", L"\u00E9\u00A0\u202F\u73A9 \\n", "\xC3\xA9\xC2\xA0\xE2\x80\xAF\xE7\x8E\xA9 \\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::remove("escaped.log");
        std::remove("escapedtopic.log");
        RecordingTarget target;
        {
            LogFile file("escaped.log", LogLevel::Trace);
            addLogTarget(&target);
            log(LogLevel::Info, "[", row.value, "] joined");
            removeLogTarget(&target);
        }
        logTopic(LogLevel::Info, "escapedtopic", L"[", row.value, L"] joined");
        const std::string line = "[2008-3-7][9:5:3] Info - [" + row.written + "] joined\r\n";
        EXPECT_EQ(testsupport::readDataFile("escaped.log"), line);
        EXPECT_EQ(testsupport::readDataFile("escapedtopic.log"), line);
        ASSERT_EQ(target.lines.size(), 1u);
        // Taking off the two bytes of CR LF and adding LF turns the file's line into the target's,
        // so both must carry the same escapes.
        EXPECT_EQ(target.lines[0], tamsic::util::utf8ToWide(line.substr(0, line.size() - 2)) + L"\n");
    }
}

TEST_F(LogTest, UnopenableLogFileThrows)
{
    try {
        // The folder must not exist: the constructor is expected to throw rather than create it,
        // and FAIL is reached only if it returns.
        LogFile file("no/such/folder/x.log", LogLevel::Info);
        FAIL() << "expected LogFileException";
    } catch (const LogFileException& e) {
        EXPECT_STREQ(e.what(), "Unable to open log file: no/such/folder/x.log");
    }
}
