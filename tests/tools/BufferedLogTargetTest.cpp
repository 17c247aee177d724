#include "platform/os/Clock.h"
#include "tools/masterserver/BufferedLogTarget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Lines reach the sink in one piece at the byte bound, after the delay, or when the target goes;
// never one write per line.
TEST(BufferedLogTargetTest, LinesLeaveTogetherAtTheBoundTheDelayOrTheEnd)
{
    std::vector<std::string> writes;
    {
        tools::BufferedLogTarget target([&](std::string_view text) { writes.emplace_back(text); }, {100, 50});
        for (int i = 0; i < 9; ++i)
            target.write(L"line é " + std::to_wstring(i) + L"\n", tamsic::util::LogLevel::Trace);
        target.flushIfDue();
        EXPECT_TRUE(writes.empty());
        target.write(L"0123456789012345678901234567890123456789\n", tamsic::util::LogLevel::Trace);
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].rfind("line \xC3\xA9 0\nline \xC3\xA9 1\n", 0), 0u);
        EXPECT_GE(writes[0].size(), 100u);

        target.write(L"late\n", tamsic::util::LogLevel::Trace);
        platform::os::sleepMilliseconds(60);
        target.flushIfDue();
        ASSERT_EQ(writes.size(), 2u);
        EXPECT_EQ(writes[1], "late\n");
        target.write(L"last\n", tamsic::util::LogLevel::Trace);
    }
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[2], "last\n");
}
