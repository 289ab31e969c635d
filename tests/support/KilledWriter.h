// KilledWriter runs a writer in a child process and kills it with SIGKILL in
// the middle of its work, for tests that a file survives a crash. The child is
// this test program started again with a filter that picks the writer test;
// the writer reports each count it finished on a pipe, one number a line.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct KilledWriterRun {
    bool started = false; // the pipe and the child could be made
    bool killed = false; // false: the writer ended by itself first
    long reported = 0; // the last count the writer reported
    int status = 0; // as waitpid answered it
};

// Starts "--gtest_filter=<writerTest>" with the environment given and the
// pipe's write end in pipeVariable, and kills it once it reports killAt.
KilledWriterRun runAndKillWriter(const std::string& writerTest,
    const std::vector<std::pair<std::string, std::string>>& environment, const char* pipeVariable,
    long killAt);

// The writer's side: the pipe from pipeVariable, or -1 when it was not
// started by runAndKillWriter.
int killedWriterPipe(const char* pipeVariable);
// Reports one finished count; false when the parent is gone.
bool reportCount(int pipe, long count);

} // namespace testsupport
