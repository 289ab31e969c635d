// ScriptRunner reads a screenshot script line by line and plays it on the
// headless host. A failing line stops the script with a message naming the
// line; the runner never throws. The commands are described in README.md.
#pragma once

#include "platform/host/HeadlessHost.h"
#include "tools/screenshot/ReaderScene.h"
#include "tools/screenshot/ReadingSession.h"

#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <vector>

class ScriptRunner {
public:
    struct Result {
        bool ok = true;
        std::string message; // the first failure, with its line number
    };

    // Relative output paths are taken from `outputDir`.
    explicit ScriptRunner(std::filesystem::path outputDir);

    Result run(std::istream& script);
    // One command line, split into words (double quotes group words).
    Result runLine(const std::string& line);
    static std::vector<std::string> split(const std::string& line);

private:
    std::optional<std::string> execute(const std::vector<std::string>& words);
    // The reading screen's commands; nothing when `words` is not one of them.
    std::optional<std::optional<std::string>> executeReading(const std::vector<std::string>& words);
    std::filesystem::path output(const std::string& path) const;

    host::HeadlessHost m_host;
    std::filesystem::path m_outputDir;
    std::optional<ReaderScene> m_scene;
    // Declared last: its screen goes before the host's windows.
    std::unique_ptr<ReadingSession> m_reading;
    ui::Point m_heldAt;
    bool m_holding = false;
};
