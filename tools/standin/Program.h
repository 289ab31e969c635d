#pragma once

// What the stand-in services share as programs: "--port N" and a few options
// that each take one value, and running until interrupted.

#include <functional>
#include <string>
#include <vector>

namespace standin {

struct Option {
    std::string name; // "--data"
    std::function<void(std::string)> take; // called once per occurrence
};

// Reads "--port N" into port and the given options; anything else prints
// "usage: <program> <usage>" and answers false.
bool readArguments(int argc, char** argv, int& port, const std::vector<Option>& options, const char* usage);

// "--redirect ORIGIN" and "--redirect-status N": every route of the service
// answers N (302 unless given) to the same path on ORIGIN.
struct Redirect {
    std::string origin;
    int status = 302;
};
std::vector<Option> redirectOptions(Redirect& redirect);
inline constexpr const char* kRedirectUsage = "[--redirect ORIGIN [--redirect-status N]]";

// Blocks until SIGINT or SIGTERM. With poll, calls it about five times a
// second until then.
void runUntilInterrupted(const std::function<void()>& poll = {});

} // namespace standin
