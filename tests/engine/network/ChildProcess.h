/*
 * Starts a program with its standard output on a pipe, so a test can wait for what it prints. The
 * object owns the process and the pipe's read end until its destructor, and is not copyable
 * because a second owner would signal and close them again.
 */
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <poll.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

extern char** environ;

namespace nettest {

// A program started for a test, its standard output readable line by line; stopped with SIGTERM
// when the test is done.
class ChildProcess {
public:
    explicit ChildProcess(std::vector<std::string> arguments)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        // argv[0] is used as a path; PATH is not searched.
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // While the parent holds a write end, reads cannot see end of file after the child exits.
        close(fds[1]);
        m_out = fds[0];
    }

    ~ChildProcess()
    {
        // kill with -1 would signal every process it is permitted to.
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
        if (m_out >= 0)
            close(m_out);
    }

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool running() const { return m_pid > 0; }

    // One line of output, or empty when none comes within the bound.
    std::string readLine(int limitMs = 10000)
    {
        std::string line;
        char c = 0;
        while (true) {
            pollfd fd{m_out, POLLIN, 0};
            // The limit applies to each byte; a timeout or end of file returns what has arrived.
            if (poll(&fd, 1, limitMs) <= 0 || read(m_out, &c, 1) != 1 || c == '\n')
                return line;
            line += c;
        }
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
};

} // namespace nettest
