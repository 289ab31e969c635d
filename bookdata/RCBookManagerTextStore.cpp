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
#include "platform/foundation/PrivateFiles.h"
#include "platform/foundation/Queue.h"
#include "platform/foundation/Settings.h"

#include <minizip/unzip.h>

#include <charconv>
#include <cstdint>
#include <sys/statvfs.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kStagingPrefix = ".unpack-";
constexpr std::uint64_t kDefaultUnpackLimitMegabytes = 256;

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

// Unpacks a package all or nothing: every entry is checked (name, link, size)
// before anything is written, then extracted into a staging folder inside the
// book's folder with its CRC checked, and only when every entry has passed are
// the files moved over the book's own. Any failure leaves the book's folder as
// it was and removes the staging folder. The book's folder may go while this
// runs (the book deleted, the home cleared): every file call here reports by
// error code, as a throw on this queue would end the app.
class PackageUnpacker {
public:
    PackageUnpacker(fs::path destination, std::uint64_t limitBytes)
        : m_destination(std::move(destination))
        , m_limit(limitBytes)
    {
    }

    bool unpack(const fs::path& package)
    {
        unzFile zip = unzOpen64(package.c_str());
        if (!zip)
            return false;
        std::uint64_t declared = 0;
        bool ok = everyEntry(zip, [&] {
            auto entry = currentEntry(zip);
            if (!entry)
                return false;
            declared += entry->size;
            return declared <= m_limit;
        });
        ok = ok && hasFreeSpaceFor(declared);
        std::optional<fs::path> staging = ok ? makeStagingFolder() : std::nullopt;
        ok = staging && everyEntry(zip, [&] { return extractCurrent(zip, *staging); });
        unzClose(zip);
        ok = ok && fitsInPlace(*staging) && moveIntoPlace(*staging);
        if (staging) {
            std::error_code error;
            fs::remove_all(*staging, error);
        }
        return ok;
    }

    static std::uint64_t limitFromSettings()
    {
        std::string text = foundation::Settings::shared().string(
            RCBookManager::kUnpackLimitSetting, std::to_string(kDefaultUnpackLimitMegabytes));
        std::uint64_t megabytes = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), megabytes);
        if (error != std::errc() || end != text.data() + text.size() || megabytes > (1ull << 40))
            megabytes = kDefaultUnpackLimitMegabytes;
        return megabytes << 20;
    }

private:
    struct Entry {
        std::string name;
        bool isFolder = false;
        std::uint64_t size = 0;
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
        entry.size = info.uncompressed_size;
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
        // The staging folder's own name is not one a package may use.
        if (entryName.starts_with(kStagingPrefix))
            return std::nullopt;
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

    bool hasFreeSpaceFor(std::uint64_t bytes) const
    {
        struct statvfs info { };
        if (::statvfs(m_destination.c_str(), &info) != 0)
            return false;
        return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize >= bytes;
    }

    std::optional<fs::path> makeStagingFolder() const
    {
        std::string pattern = (m_destination / (std::string(kStagingPrefix) + "XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            return std::nullopt;
        return fs::path(pattern);
    }

    bool extractCurrent(unzFile zip, const fs::path& staging)
    {
        auto entry = currentEntry(zip);
        if (!entry)
            return false;
        fs::path target = staging / entry->name;
        if (entry->isFolder)
            return foundation::PrivateFiles::makeFolders(target);
        if (!foundation::PrivateFiles::makeFolders(target.parent_path()) || unzOpenCurrentFile(zip) != UNZ_OK)
            return false;
        // The staging folder is new, so every entry is a new file; a name
        // listed twice fails here.
        int file = foundation::PrivateFiles::createFile(target);
        bool written = file >= 0;
        std::vector<char> buffer(64 * 1024);
        int read = 0;
        while (written
            && (read = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
            // The sizes in the listing are the package's word; the bytes are counted too.
            m_written += static_cast<std::uint64_t>(read);
            if (m_written > m_limit) {
                read = -1;
                break;
            }
            written
                = foundation::PrivateFiles::writeAll(file, { buffer.data(), static_cast<std::size_t>(read) });
        }
        if (file >= 0)
            written = ::close(file) == 0 && written;
        // A damaged entry is only reported here, by its CRC.
        bool closed = unzCloseCurrentFile(zip) == UNZ_OK;
        return read == 0 && closed && written;
    }

    // Every staged file must be able to take its place: no file where a
    // folder is staged, no folder where a file is.
    bool fitsInPlace(const fs::path& staging) const
    {
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(staging, error); !error && it != fs::end(it);
             it.increment(error)) {
            const bool isFolder = it->is_directory(error);
            if (error)
                return false;
            fs::path target = m_destination / it->path().lexically_relative(staging);
            auto status = fs::symlink_status(target, error);
            error.clear();
            if (!fs::exists(status))
                continue;
            if (isFolder ? !fs::is_directory(status) : !fs::is_regular_file(status))
                return false;
        }
        return !error;
    }

    bool moveIntoPlace(const fs::path& staging) const
    {
        std::error_code error;
        std::vector<fs::path> files;
        for (auto it = fs::recursive_directory_iterator(staging, error); !error && it != fs::end(it);
             it.increment(error))
            if (it->is_regular_file(error))
                files.push_back(it->path());
        if (error)
            return false;
        for (const fs::path& file : files) {
            fs::path target = m_destination / file.lexically_relative(staging);
            if (!foundation::PrivateFiles::makeFolders(target.parent_path()))
                return false;
            fs::rename(file, target, error);
            if (error)
                return false;
        }
        return true;
    }

    fs::path m_destination;
    std::uint64_t m_limit;
    std::uint64_t m_written = 0;
};

} // namespace

bool RCBookManager::writeBookTextWithBookID(
    const std::string& bookId, const std::string& chapterId, const std::string& text)
{
    fs::path path = DUVOWorkingFolderManager::defaultManager().bookChapterPathWithBookID(bookId, chapterId);
    if (path.empty())
        return false;
    // A chapter can always be fetched again, so it is not forced to the disk:
    // an empty file left by a crash reads as missing text and is downloaded anew.
    return foundation::AtomicFile::write(path, foundation::Gb18030::encode(text), false);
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
    fs::path book = DUVOWorkingFolderManager::defaultManager().bookPathWithBookID(bookId);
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
            fs::path package = folders.bookZipFilePathWithBookID(bookId);
            std::error_code error;
            bool ok = !destination.empty() && fs::is_regular_file(package, error)
                && PackageUnpacker(destination, PackageUnpacker::limitFromSettings()).unpack(package);
            if (ok)
                fs::remove(package, error);
            else if (!destination.empty())
                foundation::Log::warning("chapter package of book " + bookId + " could not be unpacked");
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
    return folder.empty() ? fs::path() : folder / (packageName + ".zip");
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
