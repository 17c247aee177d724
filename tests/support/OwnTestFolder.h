#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace testsupport {

// The tests of one binary run side by side in one working directory. A test whose data files must
// not be seen by the others (a movie the code loads from a fixed path, or its absence) works in a
// folder named after itself while this lives.
class OwnTestFolder {
public:
    OwnTestFolder() : m_home(std::filesystem::current_path())
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::filesystem::path folder = std::string(test->test_suite_name()) + "." + test->name();
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
    }
    ~OwnTestFolder() { std::filesystem::current_path(m_home); }
    OwnTestFolder(const OwnTestFolder&) = delete;
    OwnTestFolder& operator=(const OwnTestFolder&) = delete;

private:
    std::filesystem::path m_home;
};

} // namespace testsupport
