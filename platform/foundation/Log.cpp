/*
 * Sends each line to standard error, if its level is high enough, and then to the registered sinks
 * in the order they were added. The print level, the sinks and their lock live in one state object
 * made on first use. crashReport goes through write first and then appends a stamped line to its
 * own file, so the line is logged even when the file cannot be opened.
 */
#include "platform/foundation/Log.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/PrivateFiles.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace foundation {

namespace {

    struct LogState {
        // Held while a line goes to the sinks: they hear one line at a time,
        // from whichever thread logs, and none once their removal returns.
        // Recursive, so a sink may log or remove a sink itself.
        std::recursive_mutex mutex;
        std::map<unsigned long long, std::shared_ptr<Log::Sink>> sinks;
        unsigned long long nextId = 1;
        // Atomic, because write reads it before taking the mutex.
        std::atomic<int> printLevel { static_cast<int>(initialLevel()) };

        static Log::Level initialLevel()
        {
            const char* env = std::getenv("READER_LOG_LEVEL");
            std::string level = env ? env : "";
            if (level == "debug")
                return Log::Level::Debug;
            if (level == "warning")
                return Log::Level::Warning;
            if (level == "error")
                return Log::Level::Error;
            // An unset variable or an unknown word gives Info. The comparison is exact, so "DEBUG"
            // gives Info too.
            return Log::Level::Info;
        }
    };

    LogState& logState()
    {
        // Never deleted, so code that logs while static objects are destroyed, or an Observation
        // released that late, still finds the state.
        static auto* state = new LogState;
        return *state;
    }

    const char* levelName(Log::Level level)
    {
        switch (level) {
        case Log::Level::Debug:
            return "debug";
        case Log::Level::Info:
            return "info";
        case Log::Level::Warning:
            return "warning";
        case Log::Level::Error:
            return "error";
        }
        return "?";
    }

    std::string timestamp()
    {
        auto now = std::chrono::system_clock::now();
        std::time_t seconds = std::chrono::system_clock::to_time_t(now);
        std::tm local {};
        localtime_r(&seconds, &local);
        char buffer[32];
        std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
        return buffer;
    }

} // namespace

void Log::write(Level level, std::string_view text)
{
    auto& state = logState();
    std::string line(text);
    // Printing happens outside the lock, so with several threads the order on standard error can
    // differ from the order the sinks hear.
    if (static_cast<int>(level) >= state.printLevel.load())
        std::fprintf(stderr, "[%s] %s\n", levelName(level), line.c_str());
    std::lock_guard lock(state.mutex);
    // The sinks are called from a copy, because one of them may add or remove sinks, which would
    // disturb a loop over the map. The copied pointers also keep a sink alive while it runs, even
    // if it removes itself.
    std::vector<std::shared_ptr<Sink>> sinks;
    for (auto& [id, sink] : state.sinks)
        sinks.push_back(sink);
    for (auto& sink : sinks)
        (*sink)(level, line);
}

std::filesystem::path Log::crashReportPath() { return AppHome::library() / "Logs" / "crash-report.log"; }

void Log::crashReport(std::string_view text)
{
    write(Level::Error, text);
    auto path = crashReportPath();
    if (!PrivateFiles::makeFolders(path.parent_path()))
        return;
    // O_APPEND puts each report at the end of the file, and 0600 lets only the user read a file
    // created here.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // The line is put together first so that it goes out in a single write call.
    std::string line = timestamp() + " " + std::string(text) + "\n";
    ssize_t written = ::write(fd, line.data(), line.size());
    (void)written;
    ::close(fd);
}

void Log::setPrintLevel(Level level) { logState().printLevel = static_cast<int>(level); }

Observation Log::addSink(Sink sink)
{
    auto& state = logState();
    std::lock_guard lock(state.mutex);
    auto id = state.nextId++;
    state.sinks.emplace(id, std::make_shared<Sink>(std::move(sink)));
    // Only the id is captured. Ids are not used twice, so a late removal cannot hit another sink,
    // and erasing an id that is gone does nothing.
    return Observation([id] {
        auto& state = logState();
        std::lock_guard lock(state.mutex);
        state.sinks.erase(id);
    });
}

} // namespace foundation
