/*
 * Exercises the platform's file, folder and clock calls against the real file system and
 * environment. Fixtures are written and read back through standard streams, so what the calls
 * under test leave on disk is checked by other means. Paths are relative, so the tests need a
 * writable working directory, and one without leftovers: a stray entry in "tree" would break the
 * count of its listing.
 */
#include "support/ScopedEnv.h"

#include "platform/os/Clock.h"
#include "platform/os/File.h"
#include "platform/os/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

using namespace platform::os;
using testsupport::ScopedEnv;

namespace {

// A file that can't be opened also reads as an empty string, so an empty result doesn't prove that
// the file exists.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream closes at the end of the statement, so the text is written out before the
// next open.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

} // namespace

TEST(FileTest, ShareModesDecideWhetherASecondHandleOpens)
{
    writeText("shared.txt", "content");
    struct Case {
        FileAccess firstAccess;
        FileShare firstShare;
        FileAccess secondAccess;
        FileShare secondShare;
        bool secondOpens;
    };
    // Each handle's access must be allowed by the other's share mode, in both directions. In the
    // fourth row the first handle shares everything, yet the reader is refused because it shares
    // only reading while the first already appends.
    const Case cases[] = {
        {FileAccess::Read, FileShare::Read, FileAccess::Read, FileShare::Read, true},
        {FileAccess::Read, FileShare::Read, FileAccess::Write, FileShare::ReadWrite, false},
        {FileAccess::Read, FileShare::Read, FileAccess::Append, FileShare::ReadWrite, false},
        {FileAccess::Append, FileShare::ReadWrite, FileAccess::Read, FileShare::Read, false},
        {FileAccess::Append, FileShare::ReadWrite, FileAccess::Write, FileShare::ReadWrite, true},
        {FileAccess::Write, FileShare::ReadWrite, FileAccess::Read, FileShare::ReadWrite, true},
    };
    for (const Case& c : cases) {
        const FileHandle first = openFile("shared.txt", c.firstAccess, c.firstShare);
        ASSERT_NE(first, INVALID_FILE_HANDLE);
        const FileHandle second = openFile("shared.txt", c.secondAccess, c.secondShare);
        EXPECT_EQ(second != INVALID_FILE_HANDLE, c.secondOpens)
            << static_cast<int>(c.firstAccess) << " then " << static_cast<int>(c.secondAccess);
        // In the refused rows this passes INVALID_FILE_HANDLE. Both handles must go before the
        // next row, or their share modes would decide its result too.
        closeFile(second);
        closeFile(first);
    }
}

TEST(FileTest, RefusedWriteLeavesTheContentAndClosingLiftsTheRefusal)
{
    writeText("guarded.txt", "keep me");
    const FileHandle reader = openFile("guarded.txt", FileAccess::Read, FileShare::Read);
    ASSERT_NE(reader, INVALID_FILE_HANDLE);
    EXPECT_EQ(openFile("guarded.txt", FileAccess::Write, FileShare::ReadWrite), INVALID_FILE_HANDLE);
    // Opening for writing empties a file, so the refusal has to come before that happens.
    EXPECT_EQ(readAll("guarded.txt"), "keep me");
    closeFile(reader);

    const FileHandle writer = openFile("guarded.txt", FileAccess::Write, FileShare::ReadWrite);
    ASSERT_NE(writer, INVALID_FILE_HANDLE);
    EXPECT_EQ(writeFile(writer, "new", 3), 3u);
    std::uint64_t size = 0;
    EXPECT_TRUE(getFileSize(writer, size));
    // Three bytes, not the seven of "keep me": the old content went when the file was opened.
    EXPECT_EQ(size, 3u);
    closeFile(writer);
    EXPECT_EQ(readAll("guarded.txt"), "new");
}

TEST(FileTest, FoldersAreNeitherOpenedAsFilesNorReplaced)
{
    ASSERT_TRUE(createFolder("a_folder"));
    EXPECT_EQ(openFile("a_folder", FileAccess::Read, FileShare::Read), INVALID_FILE_HANDLE);
    EXPECT_FALSE(replaceFile("a_folder", "x", 1));
    EXPECT_EQ(openFile("", FileAccess::Write, FileShare::ReadWrite), INVALID_FILE_HANDLE);
}

TEST(FileSystemTest, ReplaceMoveListAndDelete)
{
    ASSERT_TRUE(createFolder("tree/deep/er"));
    EXPECT_TRUE(isFolder("tree/deep/er"));
    EXPECT_TRUE(createFolder("tree/deep/er")); // already there

    writeText("tree/b.txt", "old");
    ASSERT_TRUE(replaceFile("tree/b.txt", "new text", 8));
    EXPECT_EQ(readAll("tree/b.txt"), "new text");
    ASSERT_TRUE(replaceFile("tree/a.txt", "", 0));
    // Checked with isFile because readAll would give the same empty string for a missing file.
    EXPECT_TRUE(isFile("tree/a.txt"));

    std::vector<FolderEntry> entries;
    ASSERT_TRUE(listFolder("tree", entries));
    ASSERT_EQ(entries.size(), 3u); // no leftover temporary files
    // Entries come sorted by name, as b.txt was created before a.txt; "er" is absent because only
    // direct children are listed.
    EXPECT_EQ(entries[0].name, "a.txt");
    EXPECT_EQ(entries[1].name, "b.txt");
    EXPECT_EQ(entries[2].name, "deep");
    EXPECT_FALSE(entries[0].isFolder);
    EXPECT_TRUE(entries[2].isFolder);

    // The target exists already and is replaced.
    ASSERT_TRUE(moveFile("tree/b.txt", "tree/a.txt"));
    EXPECT_FALSE(isFile("tree/b.txt"));
    EXPECT_EQ(readAll("tree/a.txt"), "new text");
    EXPECT_TRUE(pathExists("tree/a.txt"));
    EXPECT_TRUE(pathExists("tree/deep"));
    EXPECT_TRUE(deleteFile("tree/a.txt"));
    EXPECT_FALSE(deleteFile("tree/a.txt"));
    EXPECT_FALSE(pathExists("tree/a.txt"));
    EXPECT_FALSE(moveFile("tree/missing", "tree/x"));
    EXPECT_FALSE(listFolder("no_such_folder", entries));
    EXPECT_FALSE(replaceFile("no_such_folder/file", "x", 1));
}

TEST(FileSystemTest, UserFolderPrefersXdgDocumentsThenHome)
{
    {
        // The trailing slash must not be doubled in the result.
        ScopedEnv xdg("XDG_DOCUMENTS_DIR", "/data/docs/");
        EXPECT_EQ(userFolder(), "/data/docs/Quarvel");
    }
    ScopedEnv xdg("XDG_DOCUMENTS_DIR", nullptr);
    ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(userFolder(), "/home/someone/Documents/Quarvel");
}

TEST(ClockTest, SleepingMovesTheClockAtLeastThatFar)
{
    const std::uint32_t before = clockMilliseconds();
    sleepMilliseconds(5);
    sleepMilliseconds(0);
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFFE to 3 gives 5.
    EXPECT_GE(static_cast<std::uint32_t>(clockMilliseconds() - before), 5u);
}
