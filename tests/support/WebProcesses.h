#pragma once

// The web engine's processes of this program: which still run, and a wait
// for their exits. A web process that outlives its test writes (its shader
// cache) into a deleted home: TestHome waits for them before deleting it.

#include "tests/support/Guards.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <set>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

// The engine's web processes this program started that still run (their
// command name is cut to 15 characters; exited ones not yet reaped are left
// out).
inline std::set<pid_t> runningWebProcesses()
{
    std::set<pid_t> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream file(entry.path() / "stat");
        std::string stat;
        if (!std::getline(file, stat))
            continue;
        const auto open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 1));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == ::getpid() && state != 'Z'
            && stat.compare(open + 1, close - open - 1, "WebKitWebProces") == 0)
            found.insert(static_cast<pid_t>(std::stoi(stat.substr(0, open))));
    }
    return found;
}

// The web processes started since it was made: those running then (none
// when CTest runs a test alone) are left out.
class StartedWebProcesses {
public:
    StartedWebProcesses()
        : m_before(runningWebProcesses())
    {
    }
    std::set<pid_t> operator()() const
    {
        std::set<pid_t> running = runningWebProcesses();
        std::erase_if(running, [&](pid_t process) { return m_before.contains(process); });
        return running;
    }

private:
    std::set<pid_t> m_before;
};

// Tells when processes exit (a pidfd of each turns readable), whether
// anyone has reaped them yet or not.
class ProcessExits {
public:
    explicit ProcessExits(const std::set<pid_t>& processes)
    {
        for (pid_t process : processes)
            m_fds.push_back(static_cast<int>(::syscall(SYS_pidfd_open, process, 0)));
    }
    ~ProcessExits()
    {
        for (int fd : m_fds)
            if (fd >= 0)
                ::close(fd);
    }
    ProcessExits(const ProcessExits&) = delete;
    ProcessExits& operator=(const ProcessExits&) = delete;
    bool allExited() const
    {
        for (int fd : m_fds) {
            pollfd exited { fd, POLLIN, 0 };
            if (fd >= 0 && ::poll(&exited, 1, 0) == 0)
                return false;
        }
        return true;
    }

private:
    std::vector<int> m_fds;
};

// The program's web processes held still (stopped) until `release`, or the
// end of the hold: what the app sends them meanwhile waits, in the order it
// was sent, and reaches them at once when they go on, as on a busy machine
// where the engine reads its messages late.
class HeldWebProcesses {
public:
    HeldWebProcesses() = default;
    HeldWebProcesses(const HeldWebProcesses&) = delete;
    HeldWebProcesses& operator=(const HeldWebProcesses&) = delete;
    ~HeldWebProcesses() { release(); }
    void hold()
    {
        for (pid_t process : runningWebProcesses())
            if (::kill(process, SIGSTOP) == 0)
                m_held.push_back(process);
    }
    bool holding() const { return !m_held.empty(); }
    void release()
    {
        for (pid_t process : m_held)
            ::kill(process, SIGCONT);
        m_held.clear();
    }

private:
    std::vector<pid_t> m_held;
};

// Once the test has let go of every web view: spins the run loop until the
// engine has ended each web process it ran for them.
inline ::testing::AssertionResult waitForWebProcessesToEnd()
{
    auto exits = std::make_shared<ProcessExits>(runningWebProcesses());
    return waitFor([exits] { return exits->allExited(); }, "the web processes' exits");
}

} // namespace testsupport
