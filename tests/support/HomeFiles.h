// homeFiles answers the contents of every file under an app's home, for tests
// that look for a secret anywhere the app keeps data. The two stores that keep
// the session by design (the keychain and the object store) are left out
// unless asked for.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testsupport {

inline std::string homeFiles(const std::filesystem::path& home, bool withSessionStores = false)
{
    std::string everything;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file())
            continue;
        if (!withSessionStores && (name == "Keychain.json" || name.rfind("Model.sqlite", 0) == 0))
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        everything += std::string((std::istreambuf_iterator<char>(file)), {});
    }
    return everything;
}

} // namespace testsupport
