// The user defaults file, read back after damage or a hand edit.
#include "fuzz/FuzzFiles.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/UserDefaults.h"

#include <cstddef>
#include <cstdint>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path root = fuzzfiles::processFolder("defaults");
    // A new root each time makes UserDefaults read the file again.
    foundation::AppHome::setRoot(root);
    auto path = foundation::UserDefaults::standard().path();
    std::filesystem::create_directories(path.parent_path());
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto& defaults = foundation::UserDefaults::standard();
    for (const char* key : { "a", "b", "c", "1", "" }) {
        defaults.boolForKey(key);
        defaults.integerForKey(key);
        defaults.doubleForKey(key);
        defaults.stringForKey(key);
        defaults.dateForKey(key);
        defaults.arrayForKey(key);
        defaults.dictionaryForKey(key);
    }
    return 0;
}
