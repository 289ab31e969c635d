/*
 * Builds a free name beside a file from its stem, a UTC stamp and its extension. Nothing is
 * renamed or created here, so the name is free only at the time of the check.
 */
#include "platform/foundation/DamagedFile.h"

#include "platform/foundation/Date.h"

#include <ctime>
#include <string>
#include <system_error>

namespace foundation {

std::filesystem::path DamagedFile::asidePath(const std::filesystem::path& file)
{
    auto seconds = static_cast<std::time_t>(Date::now().timeIntervalSince1970);
    std::tm utc {};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    const std::string base = file.stem().string() + "-damaged-" + stamp;
    std::error_code ignored;
    auto candidate = file.parent_path() / (base + file.extension().string());
    // A failed status query counts as free, which ends the loop instead of trying numbers forever.
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(candidate, ignored)); ++n)
        candidate = file.parent_path() / (base + "-" + std::to_string(n) + file.extension().string());
    return candidate;
}

} // namespace foundation
