// runningWebProcesses answers the engine's web processes this program started
// that still run, for tests that check which pages share a process.
#pragma once

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace testsupport {

// Their command name is cut to 15 characters; exited ones not yet reaped are left out.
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

} // namespace testsupport
