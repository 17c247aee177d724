#pragma once

#include "support/Pump.h"

#include <sys/types.h>
#include <sys/wait.h>

namespace testsupport {

// Waits up to the given number of the pump's bounds for the child process to end, the steps getting
// their turns meanwhile. Its exit code (128 and the signal's number when a signal ended it), the child
// then reaped and its id set to -1; -1 while it still runs.
inline int waitForExit(pid_t& child, const PumpSteps& steps, int bounds = 1)
{
    int exitCode = -1;
    for (int bound = 0; bound < bounds && child > 0; ++bound) {
        pumpUntil(steps, [&child, &exitCode] {
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) != child)
                return false;
            child = -1;
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        });
    }
    return exitCode;
}

} // namespace testsupport
