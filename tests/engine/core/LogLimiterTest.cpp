#include "engine/core/LogLimiter.h"

#include "engine/core/Log.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tamsic::util;

namespace {

class LogLimiterTest : public ::testing::Test {
protected:
    std::uint32_t m_now = 5000;
    LogLimiter m_limiter{[this] { return m_now; }};
    testsupport::LogCapture m_log;

    void flood(const std::wstring& source, const std::wstring& line, int times)
    {
        const auto scope = m_limiter.scope(source);
        for (int i = 0; i < times; ++i)
            log(LogLevel::Error, line, i);
    }
};

} // namespace

TEST_F(LogLimiterTest, OneLineASecondPerSourceAndReasonWithTheCountOfTheRest)
{
    flood(L"a", L"Server::onRequest() - bad request: ", 100);
    flood(L"a", L"Server::onOther() - bad other: ", 100);
    flood(L"b", L"Server::onRequest() - bad request: ", 100);
    // The first of each source and reason, as it was written.
    EXPECT_EQ(m_log.at(LogLevel::Error), (std::vector<std::wstring>{L"Server::onRequest() - bad request: 0",
                                       L"Server::onOther() - bad other: 0", L"Server::onRequest() - bad request: 0"}));

    // Within the second nothing more; after it, the next line tells what was dropped.
    m_log.clear();
    m_now += LogLimiter::INTERVAL_MILLISECONDS - 1;
    flood(L"a", L"Server::onRequest() - bad request: ", 1);
    EXPECT_TRUE(m_log.empty());
    m_now += 1;
    flood(L"a", L"Server::onRequest() - bad request: ", 3);
    EXPECT_EQ(m_log.at(LogLevel::Error),
        (std::vector<std::wstring>{L"Server::onRequest() - bad request: 0 (100 more like it from a dropped before)"}));

    // A second on, the counts still held are told once; a reason with nothing dropped says nothing.
    m_log.clear();
    m_now += LogLimiter::INTERVAL_MILLISECONDS;
    m_limiter.flushDue();
    EXPECT_EQ(m_log.at(LogLevel::Error), (std::vector<std::wstring>{L"Server::onOther() - bad other - 99 lines from a dropped",
                                       L"Server::onRequest() - bad request - 2 lines from a dropped",
                                       L"Server::onRequest() - bad request - 99 lines from b dropped"}));
    m_log.clear();
    m_limiter.flushDue();
    EXPECT_TRUE(m_log.empty());
}

TEST_F(LogLimiterTest, ALeavingSourceHasItsCountsToldAndLinesOutsideAScopePass)
{
    flood(L"gone", L"Server::onRequest() - bad request: ", 10);
    {
        const auto scope = m_limiter.scope(L"gone");
        log(LogLevel::Warning, L"Server::onChat() - chat dropped");
        log(LogLevel::Warning, L"Server::onChat() - chat dropped");
    }
    for (int i = 0; i < 3; ++i)
        log(LogLevel::Error, L"Server::onRequest() - bad request: ", i);
    EXPECT_EQ(m_log.at(LogLevel::Error).size(), 1u + 3u);
    m_log.clear();
    m_limiter.release(L"gone");
    m_limiter.release(L"gone");
    EXPECT_EQ(m_log.at(LogLevel::Error), (std::vector<std::wstring>{L"Server::onRequest() - bad request - 9 lines from gone dropped"}));
    EXPECT_EQ(m_log.at(LogLevel::Warning), (std::vector<std::wstring>{L"Server::onChat() - chat dropped - 1 line from gone dropped"}));
    // Gone is gone: its next line is its first again.
    m_log.clear();
    flood(L"gone", L"Server::onRequest() - bad request: ", 1);
    EXPECT_EQ(m_log.lines().size(), 1u);
}

// A source named when its first line comes: a scope that logs nothing never makes the name, one that
// logs makes it once, and its lines count as a source named at once would have them.
TEST_F(LogLimiterTest, ASourceNamedLazilyIsNamedOnceAtItsFirstLine)
{
    int named = 0;
    const auto name = [&named] {
        ++named;
        return std::wstring(L"127.0.0.1:7");
    };
    {
        const auto quiet = m_limiter.scope(name);
    }
    EXPECT_EQ(named, 0);
    {
        const auto scope = m_limiter.scope(name);
        for (int i = 0; i < 3; ++i)
            log(LogLevel::Error, L"Server::onRequest() - bad request: ", i);
    }
    EXPECT_EQ(named, 1);
    flood(L"127.0.0.1:7", L"Server::onRequest() - bad request: ", 1);
    EXPECT_EQ(m_log.at(LogLevel::Error), (std::vector<std::wstring>{L"Server::onRequest() - bad request: 0"}));
    m_log.clear();
    m_limiter.release(L"127.0.0.1:7");
    EXPECT_EQ(m_log.at(LogLevel::Error),
        (std::vector<std::wstring>{L"Server::onRequest() - bad request - 3 lines from 127.0.0.1:7 dropped"}));
}

// Inside a source's scope, what the server does of its own accord counts against nobody: every line is
// written, the source is charged nothing, and once that work is over its own lines count again.
TEST_F(LogLimiterTest, LinesOfAnUnattributedScopeWithinASourcesAreAllWrittenAndChargedToNone)
{
    const auto scope = m_limiter.scope(L"joiner");
    log(LogLevel::Warning, L"Server::onJoin() - joined: ", 0);
    {
        const auto ownWork = LogLimiter::unattributed();
        for (int i = 0; i < 5; ++i)
            log(LogLevel::Warning, L"Could not find config value: \"Key\" in config file: bots.ai");
        log(LogLevel::Warning, L"Server::onJoin() - joined: ", 1);
    }
    log(LogLevel::Warning, L"Server::onJoin() - joined: ", 2);
    EXPECT_EQ(m_log.at(LogLevel::Warning).size(), 1u + 5u + 1u);
    m_log.clear();
    m_limiter.release(L"joiner");
    EXPECT_EQ(m_log.at(LogLevel::Warning),
        (std::vector<std::wstring>{L"Server::onJoin() - joined - 1 line from joiner dropped"}));
}

namespace {

// A name of letters only, one for each number below 676: the numbers in a line are values, not its reason.
std::wstring letters(std::size_t i)
{
    return {static_cast<wchar_t>(L'a' + i / 26), static_cast<wchar_t>(L'a' + i % 26)};
}

} // namespace

TEST_F(LogLimiterTest, ReasonsBeyondASourcesShareShareOneAndTheLimiterTellsWhatItHeldWhenItGoes)
{
    std::uint32_t now = 0;
    {
        LogLimiter limiter([&now] { return now; });
        const auto scope = limiter.scope(L"wild");
        for (std::size_t i = 0; i < LogLimiter::MAX_REASONS + 50; ++i)
            for (int twice = 0; twice < 2; ++twice)
                log(LogLevel::Warning, L"Server::onName() - unknown name '", letters(i), L"' dropped");
        // Each reason within the share once; of all beyond it, one line.
        EXPECT_EQ(m_log.lines().size(), LogLimiter::MAX_REASONS + 1);
        m_log.clear();
    }
    std::size_t held = 0;
    for (const auto& line : m_log.lines()) {
        const std::size_t named = line.message.rfind(L" - ");
        held += std::stoul(named == std::wstring::npos ? line.message : line.message.substr(named + 3));
    }
    // Every line of the flood was written or counted.
    EXPECT_EQ(held + LogLimiter::MAX_REASONS + 1, 2 * (LogLimiter::MAX_REASONS + 50));
}

// A count says what it counts: a line's own reason, whatever the numbers in it, or the reasons beyond
// the source's share, as other reasons, never one reason with the count of others.
TEST_F(LogLimiterTest, ALinesCountNamesTheReasonItCountsAndTheRestAreOtherReasons)
{
    const auto flood = [this] {
        const auto scope = m_limiter.scope(L"host");
        for (int place = 0; place < 100; ++place)
            log(LogLevel::Error, L"Client::onRoundEnded() - place ", place, L" out of range, message dropped");
        for (std::size_t i = 0; i < LogLimiter::MAX_REASONS + 50; ++i)
            log(LogLevel::Error, L"Client::onName() - unknown name '", letters(i), L"' dropped");
    };
    flood();
    // The places are one reason, the first 15 names the others of the share; the rest one line.
    EXPECT_EQ(m_log.at(LogLevel::Error).size(), LogLimiter::MAX_REASONS + 1);
    EXPECT_EQ(m_log.at(LogLevel::Error).front(), L"Client::onRoundEnded() - place 0 out of range, message dropped");

    m_log.clear();
    m_now += LogLimiter::INTERVAL_MILLISECONDS;
    flood();
    const std::vector<std::wstring> lines = m_log.at(LogLevel::Error);
    ASSERT_EQ(lines.size(), LogLimiter::MAX_REASONS + 1);
    EXPECT_EQ(lines.front(),
        L"Client::onRoundEnded() - place 0 out of range, message dropped (99 more like it from host dropped before)");
    EXPECT_EQ(lines.back(), L"Client::onName() - unknown name 'ap' dropped (50 lines of other reasons from host "
                            L"dropped before)");

    m_log.clear();
    m_now += LogLimiter::INTERVAL_MILLISECONDS;
    m_limiter.flushDue();
    EXPECT_EQ(m_log.at(LogLevel::Error),
        (std::vector<std::wstring>{L"50 lines of other reasons from host dropped",
            L"Client::onRoundEnded() - place # out of range, message dropped - 99 lines from host dropped"}));
}

// A limiter that bounds Warning and above lets the lower levels through whole, and bounds the rest as
// ever.
TEST(LogLimiterLevelsTest, LinesBelowTheLowestBoundedLevelPassWhole)
{
    const std::uint32_t now = 5000;
    LogLimiter limiter([&now] { return now; }, LogLevel::Warning);
    testsupport::LogCapture capture;
    {
        const auto scope = limiter.scope(L"host");
        for (int i = 0; i < 3; ++i) {
            log(LogLevel::Info, L"Client::onMessage() - traced: ", i);
            log(LogLevel::Warning, L"Client::onMessage() - refused: ", i);
        }
    }
    EXPECT_EQ(capture.at(LogLevel::Info).size(), 3u);
    EXPECT_EQ(capture.at(LogLevel::Warning), std::vector<std::wstring>{L"Client::onMessage() - refused: 0"});
}
