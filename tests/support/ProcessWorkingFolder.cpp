// Linked into every test and benchmark binary (qv_test and qv_bench in cmake/Quarvel.cmake).

#include "support/TemporaryFolder.h"

#include <errno.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace {

// A test or benchmark binary works in a fresh folder of its own under the system's temporary folder, made before
// its first test and removed with everything in it when the process ends. Whatever a test writes
// relative to the working directory thus never lands where the binary was started (the source tree,
// when it is run by hand from there), and two processes of one binary that ctest runs side by side
// never meet in a file.
class ProcessWorkingFolder {
public:
    ProcessWorkingFolder() : m_owner(::getpid()), m_folder(testsupport::makeTemporaryFolder(program_invocation_short_name))
    {
        std::filesystem::current_path(m_folder);
    }
    ~ProcessWorkingFolder()
    {
        // A forked child that ends through exit() leaves its parent's folder alone.
        if (::getpid() != m_owner)
            return;
        std::error_code ignored;
        std::filesystem::current_path(m_folder.parent_path(), ignored);
        std::filesystem::remove_all(m_folder, ignored);
    }
    ProcessWorkingFolder(const ProcessWorkingFolder&) = delete;
    ProcessWorkingFolder& operator=(const ProcessWorkingFolder&) = delete;

private:
    pid_t m_owner;
    std::filesystem::path m_folder;
};

const ProcessWorkingFolder g_workingFolder;

} // namespace
