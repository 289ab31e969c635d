/*
 * Reads a command line into a port and option callbacks, and keeps the process alive until a
 * signal handler sets a flag that the waiting loop tests.
 */
#include "tools/standin/Program.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace standin {

namespace {

    // A signal handler may do little more than set a flag of this type; volatile makes the loop
    // read it afresh.
    volatile std::sig_atomic_t g_interrupted = 0;

    void onSignal(int) { g_interrupted = 1; }

} // namespace

bool readArguments(int argc, char** argv, int& port, const std::vector<Option>& options, const char* usage)
{
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const bool hasValue = i + 1 < argc;
        if (name == "--port" && hasValue) {
            port = std::atoi(argv[++i]);
            continue;
        }
        bool known = false;
        for (const auto& option : options) {
            // An option given last, without its value, does not match and leads to the usage
            // message.
            if (option.name == name && hasValue) {
                option.take(argv[++i]);
                known = true;
                break;
            }
        }
        if (!known) {
            std::fprintf(stderr, "usage: %s %s\n", argv[0], usage);
            return false;
        }
    }
    return true;
}

// The callbacks hold a reference, so redirect must outlive the returned options.
std::vector<Option> redirectOptions(Redirect& redirect)
{
    return { { "--redirect", [&redirect](std::string value) { redirect.origin = std::move(value); } },
        { "--redirect-status",
            [&redirect](std::string value) { redirect.status = std::atoi(value.c_str()); } } };
}

void runUntilInterrupted(const std::function<void()>& poll)
{
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!g_interrupted) {
        if (!poll) {
            // Sleeps until a signal's handler has run, after which the loop tests the flag again.
            pause();
            continue;
        }
        ::usleep(200 * 1000);
        poll();
    }
}

} // namespace standin
