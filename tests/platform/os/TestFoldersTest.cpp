// The folders the tests work in: each test binary's own, and a test's own (tests/support).

#include "support/ChildExit.h"
#include "support/OwnTestFolder.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// Where the run below writes the working directory it found.
const char* const REPORT_VARIABLE = "QV_WORKING_FOLDER_REPORT";

} // namespace

// Run only by the test below, in a process of its own: it writes a file relative to its working
// directory and reports where that was.
TEST(TestFolders, DISABLED_WritesIntoItsWorkingDirectory)
{
    const char* report = std::getenv(REPORT_VARIABLE);
    ASSERT_NE(report, nullptr);
    std::ofstream("left-behind.txt") << "written relative to the working directory\n";
    std::ofstream(report) << fs::current_path().string();
}

// A test binary started by hand in some folder (the source tree, say) writes nothing there: it works in
// a fresh folder of its own under the system's temporary folder, which goes when the process ends.
TEST(TestFolders, ATestBinaryWorksInAFolderOfItsOwnThatGoesWithIt)
{
    const fs::path own = fs::current_path();
    EXPECT_TRUE(fs::equivalent(own.parent_path(), fs::temp_directory_path())) << own;
    EXPECT_EQ(own.filename().string().rfind(program_invocation_short_name, 0), 0u) << own;

    const testsupport::OwnTestFolder scratch;
    const fs::path started = scratch.path() / "started-here";
    fs::create_directories(started);
    const std::string report = (scratch.path() / "report.txt").string();
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::chdir(started.c_str()) == 0 && ::setenv(REPORT_VARIABLE, report.c_str(), 1) == 0)
            ::execl(self.c_str(), self.c_str(), "--gtest_filter=TestFolders.DISABLED_WritesIntoItsWorkingDirectory",
                    "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_EQ(testsupport::waitForExit(child, {}), 0);

    EXPECT_TRUE(fs::is_empty(started)) << fs::directory_iterator(started)->path();
    std::ifstream in(report);
    const fs::path childFolder(std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    EXPECT_TRUE(fs::equivalent(childFolder.parent_path(), fs::temp_directory_path())) << childFolder;
    EXPECT_FALSE(fs::exists(childFolder)) << childFolder;
}

// A test's own folder lies under the system's temporary folder and goes, with what the test left in
// it, when the test is done; the working directory is the one before.
TEST(TestFolders, ATestsOwnFolderGoesWithWhatItHolds)
{
    const fs::path before = fs::current_path();
    fs::path folder;
    {
        const testsupport::OwnTestFolder own;
        folder = fs::current_path();
        EXPECT_EQ(folder, own.path());
        EXPECT_TRUE(fs::equivalent(folder.parent_path(), fs::temp_directory_path())) << folder;
        EXPECT_EQ(folder.filename().string().rfind("TestFolders.ATestsOwnFolderGoesWithWhatItHolds-", 0), 0u) << folder;
        fs::create_directories("media");
        std::ofstream("media/unclosed.wav") << "RIFF";
    }
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_FALSE(fs::exists(folder)) << folder;
}
