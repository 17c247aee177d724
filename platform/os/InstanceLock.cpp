/*
 * Guards a name against a second running process with a non-blocking flock on a lock file. The
 * constructor finds a folder, opens the file and tries the lock once; each early return leaves the
 * state at Failed. The open descriptor carries the lock, so it stays open until the destructor.
 */
#include "platform/os/InstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::os {

namespace {

// A folder of the temporary folder that only this user can have made and can write to.
std::string privateTemporaryFolder()
{
    const char* base = std::getenv("TMPDIR");
    // A relative TMPDIR is ignored: processes started in different folders would otherwise use
    // different lock files.
    std::string folder = base != nullptr && base[0] == '/' ? base : "/tmp";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    folder += "/quarvel-" + std::to_string(::getuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat status {};
    // The mkdir above accepts an existing entry, which may be anything, so it must prove to be a
    // real folder of this user that group and others cannot write to.
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid() ||
        (status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return {};
    return folder;
}

} // namespace

std::string instanceLockFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/')
        return privateTemporaryFolder();
    std::string folder = runtime;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

InstanceLock::InstanceLock(const std::string& name)
{
    const std::string folder = instanceLockFolder();
    // A slash in the name would put the file in another folder.
    if (folder.empty() || name.empty() || name.find('/') != std::string::npos)
        return;
    m_path = folder + "/" + name + ".lock";
    // O_CLOEXEC keeps programs started from here from inheriting the descriptor and holding the
    // lock after this process ends.
    m_descriptor = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (m_descriptor < 0)
        return;
    int result = 0;
    do {
        // LOCK_NB returns at once with EWOULDBLOCK when the lock is taken, instead of waiting for
        // the holder.
        result = ::flock(m_descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        m_state = InstanceLockState::Held;
    else if (errno == EWOULDBLOCK)
        m_state = InstanceLockState::HeldElsewhere;
}

InstanceLock::~InstanceLock()
{
    // Closing drops the lock; the file stays, so a starting process never races a removal.
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

} // namespace platform::os
