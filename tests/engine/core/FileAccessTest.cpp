/*
 * Runs the engine's file functions against real files in the working directory. One side of each
 * check goes through the engine's open, read and write calls, and mostly the test helpers place or
 * read the bytes on the other side, so a fault in writing can't be hidden by the same fault in
 * reading. Failures are judged by the return value, the captured log lines and the outputs left
 * alone. The files outlive a test, so cases that need one absent remove it first.
 */
#include "engine/core/FileAccess.h"
#include "support/GameDataFiles.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>

using namespace tamsic::util;
using testsupport::LogCapture;

namespace {

// An ASSERT in a helper leaves only the helper: after a failed open the calling test goes on, with
// the failure recorded.
void writeThroughMode(const std::string& path, FileOpenMode mode, const std::string& text)
{
    FileHandle handle = INVALID_FILE_HANDLE;
    ASSERT_TRUE(openFile(path, mode, handle));
    EXPECT_EQ(writeFile(handle, text.data(), static_cast<std::uint32_t>(text.size())), text.size());
    flushFile(handle);
    closeFile(handle);
}

} // namespace

TEST(FileAccessTest, WriteTruncatesAppendKeepsReadNeedsAnExistingFile)
{
    std::remove("modes.txt");
    FileHandle handle = INVALID_FILE_HANDLE;
    // Both opens must run while the file is absent, since a mode that created it would succeed
    // here.
    EXPECT_FALSE(openFile("modes.txt", FILE_MODE_READ, handle));
    EXPECT_FALSE(openFile("modes.txt", 7, handle)); // any other number reads

    writeThroughMode("modes.txt", FILE_MODE_APPEND, "one"); // append creates
    writeThroughMode("modes.txt", FILE_MODE_APPEND, "two");
    EXPECT_EQ(testsupport::readDataFile("modes.txt"), "onetwo");
    writeThroughMode("modes.txt", FILE_MODE_WRITE, "three");
    EXPECT_EQ(testsupport::readDataFile("modes.txt"), "three");

    ASSERT_TRUE(openFile(std::wstring(L"modes.txt"), FILE_MODE_READ, handle));
    EXPECT_EQ(getFileSize(handle), 5u);
    // Asking for eight bytes of a five-byte file returns 5, and the three zeros left over end the
    // string built from the array below.
    char bytes[8] = {};
    EXPECT_EQ(readFile(handle, bytes, sizeof bytes), 5u);
    EXPECT_EQ(std::string(bytes), "three");
    closeFile(handle);
}

TEST(FileAccessTest, WidePathsAreStoredAsUtf8)
{
    // C3 A9 is the UTF-8 form of U+00E9, so the wide open below finds this file only if it
    // converts to the same bytes.
    writeThroughMode("\xC3\xA9t\xC3\xA9.txt", FILE_MODE_WRITE, "x");
    FileHandle handle = INVALID_FILE_HANDLE;
    ASSERT_TRUE(openFile(std::wstring(L"\u00E9t\u00E9.txt"), FILE_MODE_READ, handle));
    closeFile(handle);
}

TEST(FileAccessTest, WholeFileReadersReturnTheContent)
{
    // The zero byte is added as a char because a literal would end there. Of the 13 bytes the
    // buffer returns all, the stream the first 6.
    const std::string content = std::string("a=1\nb=") + '\0' + "hidden";
    testsupport::writeFileInPlace("whole.txt", content);

    FileBuffer buffer;
    std::uint32_t size = 0;
    ASSERT_TRUE(readFileToBuffer("whole.txt", buffer, size));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.get()), size), content);

    std::ostringstream stream;
    ASSERT_TRUE(readFileToStream("whole.txt", stream));
    EXPECT_EQ(stream.str(), "a=1\nb="); // up to the zero byte

    testsupport::writeFileInPlace("short.txt", "a=1");
    std::ostringstream plain;
    ASSERT_TRUE(readFileToStream("short.txt", plain));
    // Text without a zero byte gets CR LF added at its end, so 3 bytes become 5.
    EXPECT_EQ(plain.str(), "a=1\r\n");
}

TEST(FileAccessTest, WholeFileReadersFailWithTheirMessageAndTouchNothing)
{
    testsupport::writeFileInPlace("empty.txt", "");
    std::remove("missing.txt");
    const struct {
        std::string path;
        std::wstring bufferMessage;
        std::wstring streamMessage;
    } cases[] = {
        {"missing.txt", L"Could not create file buffer for file: missing.txt. Could not open file.",
         L"Could not create file read stream for file: missing.txt. Could not open file."},
        {"empty.txt", L"Could not create file buffer for file: empty.txt. File is empty.",
         L"Could not create file read stream for file: empty.txt. File is empty."},
    };
    for (const auto& c : cases) {
        LogCapture capture;
        FileBuffer buffer;
        // 77 is the size of neither file, so finding it afterwards shows that the failed read
        // didn't write it.
        std::uint32_t size = 77;
        std::ostringstream stream;
        EXPECT_FALSE(readFileToBuffer(c.path, buffer, size));
        EXPECT_FALSE(readFileToStream(c.path, stream));
        EXPECT_EQ(buffer, nullptr);
        EXPECT_EQ(size, 77u);
        EXPECT_TRUE(stream.str().empty());
        EXPECT_EQ(capture.at(LogLevel::Error), (std::vector<std::wstring>{c.bufferMessage, c.streamMessage}));
    }
    // The failed reads closed the empty file again.
    writeThroughMode("empty.txt", FILE_MODE_WRITE, "now");
}

TEST(FileAccessTest, FileShorterThanItsSizeFailsInsteadOfReturningAnUnfilledTail)
{
    // Kernel attribute files report a page as their size but hold a few bytes.
    const std::string path = "/sys/devices/system/cpu/online";
    struct stat info {};
    // Where the file is missing or reports 16 bytes or less, the mismatch can't be staged and the
    // test is skipped.
    if (::stat(path.c_str(), &info) != 0 || info.st_size <= 16)
        GTEST_SKIP() << "no file whose size exceeds its content here";

    LogCapture capture;
    FileBuffer buffer;
    std::uint32_t size = 0;
    EXPECT_FALSE(readFileToBuffer(path, buffer, size));
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(capture.at(LogLevel::Error),
              std::vector<std::wstring>{L"Could not create file buffer for file: " + toWide(path) + L". Could not read file."});
}
