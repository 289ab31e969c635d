// DamagedFile names where a file that cannot be read is set aside, so that
// nothing is ever written over it: "<stem>-damaged-YYYYMMDD-HHMMSS<ext>"
// beside it (UTC, from the run loop's clock), with "-2", "-3", ... when that
// name is taken (by anything, a dangling link included).
#pragma once

#include <filesystem>

namespace foundation {

struct DamagedFile {
    static std::filesystem::path asidePath(const std::filesystem::path& file);
};

} // namespace foundation
