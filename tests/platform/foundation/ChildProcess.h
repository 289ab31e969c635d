// Runs one test of this same test program in a new process, with an
// environment variable set, and answers whether it passed. Lets a test check
// that what it stored survives a real restart on the same home.
#pragma once

#include <string>

namespace testsupport {

bool runTestInChildProcess(
    const std::string& gtestFilter, const std::string& variable, const std::string& value);

} // namespace testsupport
