// A chapter package's "<book>_info.json" and "<book>_chapter.json", as the
// unpack left them in the book's folder (GB18030 on disk), read back the way
// the store page does after adding the book. The first byte picks which file
// the rest is and whether the other one is missing. The reading must give a
// dictionary and an array exactly when the file decodes and parses as one,
// and the value the file holds.
#include "bookdata/DUVOWorkingFolderManager.h"
#include "bookdata/RCBookManager.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Gb18030.h"
#include "platform/foundation/RunLoop.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

namespace {

constexpr const char* kBookId = "52013";

void writeFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// What the file should read as: the value when it is GB18030 JSON of the kind.
std::optional<foundation::Value> expected(std::string_view bytes, bool object)
{
    auto text = foundation::Gb18030::decode(bytes);
    if (!text.ok())
        return std::nullopt;
    auto value = foundation::Value::parse(text.text, nullptr, false);
    if (value.is_discarded() || (object ? !value.is_object() : !value.is_array()))
        return std::nullopt;
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = [] {
        auto dir = std::filesystem::temp_directory_path() / ("fuzz-package-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        foundation::AppHome::setRoot(dir);
        foundation::RunLoop::useManualClock();
        std::filesystem::create_directories(
            DUVOWorkingFolderManager::defaultManager().bookPathWithBookID(kBookId));
        return true;
    }();
    (void)ready;
    if (size < 1)
        return 0;
    const bool info = data[0] & 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto& folders = DUVOWorkingFolderManager::defaultManager();
    const auto infoPath = folders.bookZipInfoPathWithBookID(kBookId);
    const auto chapterPath = folders.bookZipChapterPathWithBookID(kBookId);
    std::error_code error;
    std::filesystem::remove(info ? chapterPath : infoPath, error);
    if (data[0] & 2)
        writeFile(info ? chapterPath : infoPath, bytes); // the other file holds the same bytes
    writeFile(info ? infoPath : chapterPath, bytes);

    auto& manager = RCBookManager::defaultManager();
    const auto read = info ? manager.zipFileBookMessageWithBookID(kBookId)
                           : manager.zipFileBookChapterMessageWithBookID(kBookId);
    if (read != expected(bytes, info))
        std::abort();
    const auto other = info ? manager.zipFileBookChapterMessageWithBookID(kBookId)
                            : manager.zipFileBookMessageWithBookID(kBookId);
    if ((data[0] & 2) ? other != expected(bytes, !info) : other.has_value())
        std::abort();
    return 0;
}
