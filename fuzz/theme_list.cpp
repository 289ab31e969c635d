// The theme list (a property list, XML or binary) read from a file.
#include "reader/controls/ReadingThemeManager.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path path
        = std::filesystem::temp_directory_path() / ("fuzz-theme-" + std::to_string(::getpid()) + ".plist");
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto entries = ReadingThemeManager::readThemeList(path);
    // What was read must be valid JSON text (dump throws on bad UTF-8).
    (void)entries.dump();
    return 0;
}
