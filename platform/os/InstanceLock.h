#pragma once

#include <string>

namespace platform::os {

enum class InstanceLockState {
    Held,        // this process is the only one holding the name
    HeldElsewhere, // another process holds it
    Failed,      // the lock file could not be made or locked
};

// A lock that one process at a time holds under a name, for as long as it lives: flock on
// "<name>.lock" in $XDG_RUNTIME_DIR, else in "quarvel-<user id>" of the temporary folder (made for
// the user alone). Links are never followed, so no other user can point the lock somewhere else. The
// system drops the lock when the process ends, however it ends.
class InstanceLock {
public:
    explicit InstanceLock(const std::string& name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    InstanceLockState getState() const { return m_state; }
    // The lock file, empty when no folder for it was found.
    const std::string& getPath() const { return m_path; }

private:
    int m_descriptor = -1;
    InstanceLockState m_state = InstanceLockState::Failed;
    std::string m_path;
};

// The folder the lock files go into, made when missing; empty when no safe one can be had.
std::string instanceLockFolder();

} // namespace platform::os
