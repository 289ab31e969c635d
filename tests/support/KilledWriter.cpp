/*
 * Forks this test program to run one writer test, reads the counts it reports on a pipe and kills
 * it once they reach the wanted one. killedWriterPipe and reportCount are the child's side of that
 * pipe.
 */
#include "tests/support/KilledWriter.h"

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

KilledWriterRun runAndKillWriter(const std::string& writerTest,
    const std::vector<std::pair<std::string, std::string>>& environment, const char* pipeVariable,
    long killAt)
{
    KilledWriterRun run;
    // Made without close-on-exec: the write end has to survive execv under the number passed in
    // pipeVariable.
    int fds[2];
    if (::pipe(fds) != 0)
        return run;
    const std::string filter = "--gtest_filter=" + writerTest;
    const std::string pipeText = std::to_string(fds[1]);
    pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return run;
    }
    if (child == 0) {
        ::close(fds[0]);
        for (const auto& [name, value] : environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        ::setenv(pipeVariable, pipeText.c_str(), 1);
        const char* args[] = { "/proc/self/exe", filter.c_str(), nullptr };
        ::execv(args[0], const_cast<char* const*>(args));
        ::_exit(127);
    }
    // The parent's write end must go, or the read below would never meet end of file after the
    // child's death.
    run.started = true;
    ::close(fds[1]);
    std::string pending;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t end;
        // Only whole lines count: "12\n1" reports 12 and keeps "1" until its newline comes.
        while ((end = pending.find('\n')) != std::string::npos) {
            run.reported = std::stol(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
        // Reading goes on after the kill, so `reported` can end above killAt.
        if (!run.killed && run.reported >= killAt) {
            ::kill(child, SIGKILL);
            run.killed = true;
        }
    }
    ::close(fds[0]);
    ::waitpid(child, &run.status, 0);
    return run;
}

int killedWriterPipe(const char* pipeVariable)
{
    const char* pipe = std::getenv(pipeVariable);
    return pipe ? std::atoi(pipe) : -1;
}

bool reportCount(int pipe, long count)
{
    const std::string line = std::to_string(count) + "\n";
    return ::write(pipe, line.data(), line.size()) >= 0;
}

} // namespace testsupport
