#pragma once

#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

// The tests of one binary may run side by side. A test whose data files must not be seen by the others
// (a movie the code loads from a fixed path, or its absence) works, while this lives, in a fresh folder
// of its own under the system's temporary folder, named after the test; the folder goes with everything
// in it when this does, and the working directory is the one before.
class OwnTestFolder {
public:
    OwnTestFolder() : m_home(std::filesystem::current_path())
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        m_folder = makeTemporaryFolder(std::string(test->test_suite_name()) + "." + test->name());
        std::filesystem::current_path(m_folder);
    }
    ~OwnTestFolder()
    {
        std::error_code ignored;
        std::filesystem::current_path(m_home, ignored);
        std::filesystem::remove_all(m_folder, ignored);
    }
    OwnTestFolder(const OwnTestFolder&) = delete;
    OwnTestFolder& operator=(const OwnTestFolder&) = delete;

    const std::filesystem::path& path() const { return m_folder; }

private:
    std::filesystem::path m_home;
    std::filesystem::path m_folder;
};

} // namespace testsupport
