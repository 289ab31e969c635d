// The text store of RCBookManager: chapter files, printed-book texts and
// chapter packages in the book folders. Files are GB18030 on disk; the app's
// text is UTF-8. Every path comes from DUVOWorkingFolderManager, which refuses
// ids that are not one safe path component.
#include "bookdata/RCBookManager.h"

#include "bookdata/DUVOWorkingFolderManager.h"
#include "bookdata/RCBookInfoManager.h"
#include "bookdata/RCChapterInfoManager.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Gb18030.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Queue.h"

#include <minizip/unzip.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::optional<std::string> readFile(const fs::path& path)
{
    if (path.empty())
        return std::nullopt;
    return foundation::AtomicFile::read(path);
}

std::optional<std::string> decodeGb18030(const std::optional<std::string>& bytes)
{
    if (!bytes)
        return std::nullopt;
    foundation::TextDecodeResult decoded = foundation::Gb18030::decode(*bytes);
    if (!decoded.ok())
        return std::nullopt;
    return std::move(decoded.text);
}

std::optional<std::string> readGb18030File(const fs::path& path) { return decodeGb18030(readFile(path)); }

fs::path temporaryFor(const fs::path& path)
{
    fs::path temporary = path;
    temporary += ".part";
    return temporary;
}

// Renames a finished temporary file over `target`; on failure the temporary
// goes and the old target stays.
bool moveIntoPlace(const fs::path& temporary, const fs::path& target)
{
    std::error_code error;
    fs::rename(temporary, target, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

// Writes through a temporary file in the same folder, so a reader never sees
// half a file and a failure leaves the old one.
bool writeFileAtomically(const fs::path& path, std::string_view bytes)
{
    fs::path temporary = temporaryFor(path);
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file)
            return false;
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file.flush())
            return false;
    }
    return moveIntoPlace(temporary, path);
}

std::optional<foundation::Value> readJsonFile(const fs::path& path)
{
    auto text = readGb18030File(path);
    if (!text)
        return std::nullopt;
    foundation::Value value = foundation::Value::parse(*text, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

class PackageUnpacker {
public:
    explicit PackageUnpacker(fs::path destination)
        : m_destination(std::move(destination))
    {
    }

    // All entries are checked before any is written, so a hostile package
    // writes nothing; each entry is written only once its CRC has checked out.
    bool unpack(const fs::path& package)
    {
        unzFile zip = unzOpen64(package.c_str());
        if (!zip)
            return false;
        bool ok = everyEntry(zip, [zip] { return currentEntry(zip).has_value(); })
            && everyEntry(zip, [this, zip] { return extractCurrent(zip); });
        unzClose(zip);
        return ok;
    }

private:
    struct Entry {
        std::string name;
        bool isFolder = false;
    };

    static std::optional<Entry> currentEntry(unzFile zip)
    {
        unz_file_info64 info;
        char name[1024];
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            return std::nullopt;
        if (info.size_filename == 0 || info.size_filename >= sizeof name)
            return std::nullopt;
        std::string entryName(name, info.size_filename);
        constexpr unsigned long unixHost = 3;
        constexpr unsigned long typeMask = 0170000;
        constexpr unsigned long symbolicLink = 0120000;
        if ((info.version >> 8) == unixHost && ((info.external_fa >> 16) & typeMask) == symbolicLink)
            return std::nullopt;
        Entry entry;
        entry.isFolder = entryName.back() == '/';
        if (entry.isFolder)
            entryName.pop_back();
        // Every component must be a plain name: no root, no "..", no "\".
        std::size_t start = 0;
        while (true) {
            std::size_t slash = entryName.find('/', start);
            std::string_view component = std::string_view(entryName).substr(
                start, slash == std::string::npos ? std::string::npos : slash - start);
            if (!DUVOWorkingFolderManager::isSafePathComponent(component))
                return std::nullopt;
            if (slash == std::string::npos)
                break;
            start = slash + 1;
        }
        entry.name = std::move(entryName);
        return entry;
    }

    // Runs `step` on each entry in order; false when a step fails or the
    // listing breaks off.
    template <class Step> static bool everyEntry(unzFile zip, Step step)
    {
        int status = unzGoToFirstFile(zip);
        while (status == UNZ_OK) {
            if (!step())
                return false;
            status = unzGoToNextFile(zip);
        }
        return status == UNZ_END_OF_LIST_OF_FILE;
    }

    bool extractCurrent(unzFile zip)
    {
        auto entry = currentEntry(zip);
        if (!entry)
            return false;
        std::error_code error;
        fs::path target = m_destination / entry->name;
        if (entry->isFolder) {
            fs::create_directories(target, error);
            return !error;
        }
        fs::create_directories(target.parent_path(), error);
        if (error || unzOpenCurrentFile(zip) != UNZ_OK)
            return false;
        // Streamed into a temporary file beside the target, which replaces the
        // target only once the entry's CRC has checked out at the close.
        fs::path temporary = temporaryFor(target);
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        std::vector<char> buffer(64 * 1024);
        int read = 0;
        while (
            file && (read = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0)
            file.write(buffer.data(), read);
        bool written = file && file.flush();
        file.close();
        bool closed = unzCloseCurrentFile(zip) == UNZ_OK;
        if (read < 0 || !closed || !written) {
            fs::remove(temporary, error);
            return false;
        }
        return moveIntoPlace(temporary, target);
    }

    fs::path m_destination;
};

} // namespace

bool RCBookManager::writeBookTextWithBookID(
    const std::string& bookId, const std::string& chapterId, const std::string& text)
{
    fs::path path = DUVOWorkingFolderManager::defaultManager().bookChapterPathWithBookID(bookId, chapterId);
    if (path.empty())
        return false;
    return writeFileAtomically(path, foundation::Gb18030::encode(text));
}

bool RCBookManager::isExistBookTextWithBookID(const std::string& bookId, const std::string& chapterId)
{
    fs::path path = DUVOWorkingFolderManager::defaultManager().bookChapterPathWithBookID(bookId, chapterId);
    std::error_code error;
    return !path.empty() && fs::is_regular_file(path, error);
}

std::optional<std::string> RCBookManager::getBookTextWithBookID(
    const std::string& bookId, const std::string& chapterId)
{
    return getChapterContentWithBookID(bookId, chapterId);
}

std::optional<std::string> RCBookManager::getChapterContentWithBookID(
    const std::string& bookId, const std::string& chapterId)
{
    return readGb18030File(
        DUVOWorkingFolderManager::defaultManager().bookChapterPathWithBookID(bookId, chapterId));
}

std::optional<std::string> RCBookManager::getNoChaptersTushuBookTextWithBookID(const std::string& bookId)
{
    auto& folders = DUVOWorkingFolderManager::defaultManager();
    fs::path book = folders.bookPathWithBookID(bookId);
    if (book.empty())
        return std::nullopt;
    auto bytes = readFile(book / (std::string(DUVOWorkingFolderManager::kAllTextName) + ".txt"));
    if (!bytes)
        bytes = readFile(book / (std::string(DUVOWorkingFolderManager::kFreeTextName) + ".txt"));
    return decodeGb18030(bytes);
}

std::optional<foundation::Value> RCBookManager::zipFileBookMessageWithBookID(const std::string& bookId)
{
    auto value = readJsonFile(DUVOWorkingFolderManager::defaultManager().bookZipInfoPathWithBookID(bookId));
    return value && value->is_object() ? value : std::nullopt;
}

std::optional<foundation::Value> RCBookManager::zipFileBookChapterMessageWithBookID(const std::string& bookId)
{
    auto value
        = readJsonFile(DUVOWorkingFolderManager::defaultManager().bookZipChapterPathWithBookID(bookId));
    return value && value->is_array() ? value : std::nullopt;
}

void RCBookManager::upzipFileAsyncWithBookID(
    const std::string& bookId, std::function<void(bool)> completionHandler)
{
    foundation::Queue::global(foundation::Queue::Priority::High)
        .async([bookId, completionHandler = std::move(completionHandler)] {
            auto& folders = DUVOWorkingFolderManager::defaultManager();
            fs::path destination = folders.bookPathWithBookID(bookId);
            bool ok = false;
            if (!destination.empty()) {
                fs::path package = folders.bookZipFilePathWithBookID(bookId);
                ok = PackageUnpacker(destination).unpack(package);
                if (ok) {
                    std::error_code error;
                    fs::remove(package, error);
                } else {
                    foundation::Log::warning("chapter package of book " + bookId + " could not be unpacked");
                }
            }
            foundation::Queue::main().async([ok, completionHandler] {
                if (completionHandler)
                    completionHandler(ok);
            });
        });
}

fs::path RCBookManager::zipFilePathWithBookID(const std::string& bookId, const std::string& packageName)
{
    if (!DUVOWorkingFolderManager::isSafePathComponent(packageName))
        return {};
    fs::path folder = DUVOWorkingFolderManager::defaultManager().bookPathWithBookID(bookId);
    if (folder.empty())
        return {};
    fs::path path = folder / (packageName + ".zip");
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    return file ? path : fs::path();
}

void RCBookManager::deleteBookTextWithBookID(const std::string& bookId)
{
    if (!DUVOWorkingFolderManager::isSafePathComponent(bookId))
        return;
    std::error_code error;
    fs::remove_all(DUVOWorkingFolderManager::defaultManager().bookFolderPath() / bookId, error);
}

void RCBookManager::deleteAllBooksAndChapters()
{
    RCBookInfoManager::deleteAllBooks();
    RCChapterInfoManager::deleteAllChapters();
    std::error_code error;
    fs::remove_all(DUVOWorkingFolderManager::defaultManager().bookFolderPath(), error);
}
