#pragma once

#include "support/ScopedEnv.h"
#include "support/TemporaryFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// A fresh temporary folder that is the working directory while it lives, with a home folder
// ("home", whose documents folder is "home/Documents") and a runtime folder ("run") of its own, so a
// test that starts the game touches nothing of the user's or another test's. Everything goes when it
// does.
class TempWorkspace {
public:
    TempWorkspace()
    {
        m_root = makeTemporaryFolder("qv-test");
        std::filesystem::create_directories(m_root / "work");
        std::filesystem::create_directories(m_root / "home");
        std::filesystem::create_directories(m_root / "run");
        m_previous = std::filesystem::current_path();
        m_home.emplace_back("HOME", (m_root / "home").c_str());
        m_home.emplace_back("XDG_RUNTIME_DIR", (m_root / "run").c_str());
        m_home.emplace_back("XDG_DOCUMENTS_DIR", nullptr);
        std::filesystem::current_path(m_root / "work");
    }
    ~TempWorkspace()
    {
        std::error_code error;
        std::filesystem::current_path(m_previous, error);
        m_home.clear();
        std::filesystem::remove_all(m_root, error);
    }
    TempWorkspace(const TempWorkspace&) = delete;
    TempWorkspace& operator=(const TempWorkspace&) = delete;

    const std::filesystem::path& root() const { return m_root; }
    std::filesystem::path work() const { return m_root / "work"; }
    std::filesystem::path home() const { return m_root / "home"; }
    std::filesystem::path runtime() const { return m_root / "run"; }
    // Where the game keeps user settings and profiles in this workspace.
    std::filesystem::path userFolder() const { return m_root / "home" / "Documents" / "Quarvel"; }

private:
    struct Variable {
        Variable(const char* name, const char* value) : env(std::make_unique<ScopedEnv>(name, value)) {}
        std::unique_ptr<ScopedEnv> env;
    };

    std::filesystem::path m_root;
    std::filesystem::path m_previous;
    std::vector<Variable> m_home;
};

} // namespace testsupport
