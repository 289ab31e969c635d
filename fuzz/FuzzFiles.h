// What the fuzz programs that read files of the home share: a folder of the
// process's own, a file's bytes written and read whole, and a count of the
// errors the log reports.
#pragma once

#include "platform/foundation/Log.h"

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fuzzfiles {

// Made once a process under the temporary folder; `name` tells the programs apart.
inline std::filesystem::path processFolder(const std::string& name)
{
    auto folder
        = std::filesystem::temp_directory_path() / ("fuzz-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}

// "" when the file cannot be read.
inline std::string fileText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The errors the log has reported since the first call.
inline std::size_t loggedErrors()
{
    static std::size_t errors = 0;
    static foundation::Observation sink
        = foundation::Log::addSink([](foundation::Log::Level level, const std::string&) {
              if (level == foundation::Log::Level::Error)
                  ++errors;
          });
    return errors;
}

} // namespace fuzzfiles
