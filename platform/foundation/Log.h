// Log writes the app's diagnostics to standard error and to any sinks (tests
// read what was logged through a sink). crashReport() is the error-level log
// kept for the crash reporter: it also appends to Library/Logs/crash-report.log.
// Secrets (tokens, passwords, decoded request parameters) never go to the log.
#pragma once

#include "platform/foundation/Observation.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace foundation {

class Log {
public:
    enum class Level { Debug, Info, Warning, Error };
    using Sink = std::function<void(Level, const std::string&)>;

    static void debug(std::string_view text) { write(Level::Debug, text); }
    static void info(std::string_view text) { write(Level::Info, text); }
    static void warning(std::string_view text) { write(Level::Warning, text); }
    static void error(std::string_view text) { write(Level::Error, text); }
    static void write(Level level, std::string_view text);

    // The crash reporter's log: an error line that is also kept in a file.
    static void crashReport(std::string_view text);
    static std::filesystem::path crashReportPath();

    // Lines below this level are not printed (sinks still get them).
    // Default Info, or READER_LOG_LEVEL=debug|info|warning|error.
    static void setPrintLevel(Level level);

    [[nodiscard]] static Observation addSink(Sink sink);
};

} // namespace foundation
