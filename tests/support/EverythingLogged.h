// EverythingLogged captures, while it lives, each line handed to the log's
// sinks (debug lines printed too), the standard output and the standard
// error; finish() answers all of it with the files under the app's log
// folder, for tests that look for a secret anywhere the app writes.
#pragma once

#include "platform/foundation/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class EverythingLogged {
public:
    EverythingLogged()
        : m_lines(std::make_shared<std::vector<std::string>>())
        , m_sink(foundation::Log::addSink(
              [lines = m_lines](auto, const std::string& line) { lines->push_back(line); }))
    {
        foundation::Log::setPrintLevel(foundation::Log::Level::Debug);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
    }
    // Left early by a failed assertion: hand back what was captured, so the
    // failure's own message is not swallowed.
    ~EverythingLogged()
    {
        if (!m_finished)
            std::fputs(finish({}).c_str(), stderr);
    }
    EverythingLogged(const EverythingLogged&) = delete;
    EverythingLogged& operator=(const EverythingLogged&) = delete;

    // Stops capturing; the output, the files under `logs` and the logged lines.
    std::string finish(const std::filesystem::path& logs)
    {
        m_finished = true;
        std::string everything = testing::internal::GetCapturedStdout();
        everything += testing::internal::GetCapturedStderr();
        foundation::Log::setPrintLevel(foundation::Log::Level::Warning);
        std::error_code ignored;
        if (!logs.empty())
            for (const auto& entry : std::filesystem::recursive_directory_iterator(logs, ignored)) {
                if (!entry.is_regular_file())
                    continue;
                std::ifstream file(entry.path(), std::ios::binary);
                everything += std::string((std::istreambuf_iterator<char>(file)), {});
            }
        for (const auto& line : *m_lines)
            everything += line + "\n";
        return everything;
    }

private:
    std::shared_ptr<std::vector<std::string>> m_lines;
    foundation::Observation m_sink;
    bool m_finished = false;
};

} // namespace testsupport
