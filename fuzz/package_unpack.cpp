// A chapter package (zip) unpacked into its book's folder. Besides the
// sanitizers, every run checks the escape and all-or-nothing rules: nothing
// is made or changed outside the book's folder, no link is made anywhere, and
// a failed unpack leaves the folder exactly as it was.
#include "bookdata/DUVOWorkingFolderManager.h"
#include "bookdata/RCBookManager.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

void check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

void writeFile(const fs::path& path, std::string_view bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Every path under `root`, relative, links not followed.
std::set<std::string> listing(const fs::path& root)
{
    std::set<std::string> paths;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        check(!it->is_symlink());
        paths.insert(fs::relative(it->path(), root).string());
    }
    return paths;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Packages may not unpack to more than a megabyte here.
    ::setenv(foundation::Settings::environmentName(RCBookManager::kUnpackLimitSetting).c_str(), "1", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fs::path home = [] {
        auto dir = fs::temp_directory_path() / ("fuzz-unpack-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        foundation::AppHome::setRoot(dir);
        return dir;
    }();
    auto& folders = DUVOWorkingFolderManager::defaultManager();
    const fs::path books = folders.bookFolderPath();
    const fs::path book = folders.bookPathWithBookID("7");
    fs::remove_all(books);
    fs::create_directories(book);
    fs::create_directories(folders.bookPathWithBookID("8"));
    writeFile(book / "keep.txt", "kept");
    writeFile(folders.bookPathWithBookID("8") / "other.txt", "other");
    writeFile(home / "outside.txt", "outside");
    const fs::path package = folders.bookZipFilePathWithBookID("7");
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    writeFile(package, bytes);
    const auto before = listing(home);

    bool finished = false, unpacked = false;
    RCBookManager::upzipFileAsyncWithBookID("7", [&](bool ok) {
        finished = true;
        unpacked = ok;
    });
    check(foundation::RunLoop::runUntil([&] { return finished; }, 120));

    const std::string bookPrefix = fs::relative(book, home).string() + "/";
    for (const auto& entry : fs::directory_iterator(book)) // no staging folder left
        check(entry.path().filename().string().rfind(".unpack-", 0) != 0);
    for (const auto& path : listing(home)) {
        if (!before.count(path))
            check(path.rfind(bookPrefix, 0) == 0); // new only inside the book's folder
    }
    check(readFile(home / "outside.txt") == "outside");
    check(readFile(folders.bookPathWithBookID("8") / "other.txt") == "other");
    check(listing(folders.bookPathWithBookID("8")) == std::set<std::string> { "other.txt" });
    if (unpacked) {
        check(!fs::exists(package));
    } else {
        check(listing(book) == std::set<std::string> { "keep.txt", "7.zip" });
        check(readFile(book / "keep.txt") == "kept");
        check(readFile(package) == bytes);
    }
    return 0;
}
