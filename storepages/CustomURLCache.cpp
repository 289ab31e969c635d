/*
 * Serves GET lookups from a pair of files per address, named by MD5 hashes, and leaves other
 * methods to the base cache. A lookup either returns the stored body with its description or drops
 * an unusable pair, marks the address as in flight and starts a fetch, whose completion writes the
 * pair for later lookups. The disk path and the in-flight set sit in a mutex-guarded State held by
 * shared pointer, because completions may run after the cache is gone. Folder measuring runs on a
 * background queue, and the decision to clear runs on the main queue.
 */
#include "storepages/CustomURLCache.h"

#include "storepages/Util.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PrivateFiles.h"
#include "platform/foundation/Queue.h"

#include <plist/plist.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using State = CustomURLCache::State;

// Frees the whole property list tree with its root, so the nodes added to a dictionary need no
// release of their own.
struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistFree>;

// Logged addresses lose their query, which may carry the user's parameter.
std::string withoutQuery(const std::string& address) { return address.substr(0, address.find('?')); }

std::filesystem::path folderOf(const std::filesystem::path& diskPath)
{
    return diskPath / CustomURLCache::kCacheFolder;
}

std::filesystem::path pathIn(const std::filesystem::path& diskPath, const std::string& fileName)
{
    const auto folder = folderOf(diskPath);
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        // Something other than a folder under this name, even a dangling link, would block its
        // creation. symlink_status looks at the link itself, where a plain exists() would follow
        // it and report nothing there.
        if (std::filesystem::exists(std::filesystem::symlink_status(folder, error)))
            std::filesystem::remove(folder, error);
        if (!foundation::PrivateFiles::makeFolders(folder))
            foundation::Log::warning("Web cache: cannot make " + folder.string());
    }
    // The path is returned even if the folder could not be made; the failure then shows up when
    // the file is read or written.
    return folder / fileName;
}

std::string describe(double startedAt, const std::string& mimeType, const std::string& encoding)
{
    Plist info(plist_new_dict());
    char time[64];
    std::snprintf(time, sizeof time, "%f", startedAt);
    // The time is kept as text with six decimals, such as "1700000000.250000", which
    // dataFromRequest turns back into a number with strtod.
    plist_dict_set_item(info.get(), "time", plist_new_string(time));
    // The entries end at the first one missing.
    if (!mimeType.empty()) {
        plist_dict_set_item(info.get(), "MIMEType", plist_new_string(mimeType.c_str()));
        if (!encoding.empty())
            plist_dict_set_item(info.get(), "textEncodingName", plist_new_string(encoding.c_str()));
    }
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(info.get(), &xml, &length);
    std::string text = xml ? std::string(xml, length) : std::string();
    // The buffer belongs to the plist library and must go back through its own free function,
    // after the text has been copied out.
    plist_to_xml_free(xml);
    return text;
}

// A damaged description may hold a string with a NUL inside, which
// plist_get_string_val asserts against; such a value reads as missing.
std::string stringIn(plist_t dict, const char* key)
{
    // A null dictionary, a missing key and a value of another type all give an empty string, so
    // callers need no separate checks for a damaged description.
    plist_t node = dict ? plist_dict_get_item(dict, key) : nullptr;
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return {};
    uint64_t length = 0;
    const char* value = plist_get_string_ptr(node, &length);
    if (!value || std::memchr(value, '\0', length))
        return {};
    return std::string(value, length);
}

// The charset parameter of a Content-Type header, lower-cased.
std::string charsetOf(const std::string& contentType)
{
    auto at = contentType.find("charset=");
    if (at == std::string::npos)
        return {};
    // Skips the eight characters of "charset=". From "text/html; charset="UTF-8"; x" this leaves
    // the quoted name and the rest, the cut at ";" leaves the quoted name, and the quote step with
    // the lower-casing gives "utf-8".
    std::string value = contentType.substr(at + 8);
    value = value.substr(0, value.find(';'));
    if (!value.empty() && value.front() == '"')
        value = value.substr(1, value.find('"', 1) - 1);
    for (auto& c : value)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return value;
}

void deleteFiles(const std::filesystem::path& data, const std::filesystem::path& info)
{
    // The error code overload keeps a missing file from throwing, so an entry with one or both
    // files absent can be passed.
    std::error_code error;
    std::filesystem::remove(data, error);
    std::filesystem::remove(info, error);
}

} // namespace

CustomURLCache::CustomURLCache()
    : CustomURLCache(kDefaultMemoryCapacity, kDefaultDiskCapacity, std::nullopt, 0)
{
}

CustomURLCache::CustomURLCache(std::size_t memoryCapacity, std::size_t diskCapacity,
    std::optional<std::filesystem::path> diskPath, std::int32_t cacheTime)
    : net::URLCache(memoryCapacity, diskCapacity, diskPath.value_or(std::filesystem::path()))
    , m_cacheTime(cacheTime)
    , m_state(std::make_shared<State>())
    , m_self(std::make_shared<CustomURLCache*>(this))
{
    // The base class got an empty path when none was given; the files of this class then go under
    // the user's caches folder.
    m_state->diskPath = diskPath ? *diskPath : foundation::AppHome::library() / "Caches";
}

// Empties the slot shared with a pending size check, which then finds the cache gone. That check
// reads the slot on the main queue without a lock, so the cache must be destroyed there.
CustomURLCache::~CustomURLCache() { *m_self = nullptr; }

CustomURLCache& CustomURLCache::shareInstance()
{
    static CustomURLCache* instance = new CustomURLCache();
    return *instance;
}

std::filesystem::path CustomURLCache::diskPath() const
{
    // Returns a copy made under the lock, since setDiskPath may replace the path while background
    // work reads it.
    std::lock_guard lock(m_state->mutex);
    return m_state->diskPath;
}

void CustomURLCache::setDiskPath(std::filesystem::path path)
{
    std::lock_guard lock(m_state->mutex);
    m_state->diskPath = std::move(path);
}

bool CustomURLCache::isFetching(const std::string& address) const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->inFlight.count(address) != 0;
}

std::filesystem::path CustomURLCache::cacheFilePath(const std::string& fileName)
{
    return pathIn(diskPath(), fileName);
}

std::string CustomURLCache::cacheRequestFileName(const std::string& address)
{
    return Util::md5Hash(address);
}

std::string CustomURLCache::cacheRequestOtherInfoFileName(const std::string& address)
{
    // The suffix gives the description a hash of its own, so both files of an entry can lie side
    // by side in one folder.
    return Util::md5Hash(address + "-otherInfo");
}

std::optional<net::CachedURLResponse> CustomURLCache::cachedResponseForRequest(
    const net::HttpRequest& request)
{
    if (request.method == "GET")
        return dataFromRequest(request);
    return net::URLCache::cachedResponseForRequest(request);
}

std::optional<net::CachedURLResponse> CustomURLCache::dataFromRequest(const net::HttpRequest& request)
{
    const std::string& address = request.url;
    const auto dataPath = cacheFilePath(cacheRequestFileName(address));
    const auto infoPath = cacheFilePath(cacheRequestOtherInfoFileName(address));
    // Taken once, before the files are read: it decides expiry here and becomes the "time" of a
    // refetched entry, so an entry's age counts from the lookup that started its fetch, not from
    // the reply's arrival.
    const double now = foundation::Date::now().timeIntervalSince1970;

    std::error_code error;
    const bool exists = std::filesystem::is_regular_file(dataPath, error);
    if (exists) {
        Plist info;
        if (auto text = foundation::AtomicFile::read(infoPath)) {
            plist_t parsed = nullptr;
            plist_from_memory(text->data(), static_cast<uint32_t>(text->size()), &parsed);
            // An unreadable or damaged description leaves this null; the body can still be served
            // then, with empty type and encoding.
            info.reset(parsed);
        }
        const std::string time = stringIn(info.get(), "time");
        const double stored = time.empty() ? 0 : std::floor(std::strtod(time.c_str(), nullptr));
        // Whole seconds are compared. With a time of 1000 and a lifetime of 60 the entry is served
        // until 1060.9 and expires at 1061. A lifetime below 1 means no expiry, and a missing time
        // counts as 0, which makes the entry very old.
        const bool expired = m_cacheTime >= 1 && stored + m_cacheTime < std::floor(now);
        // The switch is read from the shared instance, not from this one, so setUseCache on
        // another instance does not turn serving on.
        if (!expired && shareInstance().useCache()) {
            if (auto data = foundation::AtomicFile::read(dataPath)) {
                foundation::Log::debug("use cache  " + withoutQuery(address));
                net::CachedURLResponse cached;
                cached.response.url = address;
                cached.response.mimeType = stringIn(info.get(), "MIMEType");
                cached.response.expectedContentLength = static_cast<long long>(data->size());
                cached.response.textEncodingName = stringIn(info.get(), "textEncodingName");
                cached.data = std::move(*data);
                return cached;
            }
        }
        foundation::Log::debug("cache expire " + withoutQuery(address));
        // Reached for an expired entry, an unreadable body, and also while the shared switch is
        // off; the pair is dropped and the address is fetched again below.
        deleteFiles(dataPath, infoPath);
    }

    bool start = false;
    {
        std::lock_guard lock(m_state->mutex);
        // insert reports false when the address is already in the set, so concurrent lookups of
        // one address start a single fetch. The lock is released before fetch() is called.
        start = m_state->inFlight.insert(address).second;
    }
    if (start)
        fetch(request, now);
    return std::nullopt;
}

void CustomURLCache::fetch(const net::HttpRequest& request, double startedAt)
{
    net::HttpRequest copy = request;
    // The completion stores response.body, so the copy must not carry the caller's download
    // target.
    copy.downloadTarget.clear();
    // Captures the shared state and not the cache itself, which may be destroyed before the reply
    // arrives.
    m_client.start(copy, [state = m_state, address = request.url, startedAt](net::HttpResponse response) {
        std::filesystem::path diskPath;
        {
            std::lock_guard lock(state->mutex);
            // Removed before the outcome is examined, so a failed fetch does not block the next
            // lookup from trying again. The disk path is copied under the same lock, and the file
            // work below runs without it.
            state->inFlight.erase(address);
            diskPath = state->diskPath;
        }
        if (response.error || !response.isSuccessStatus()) {
            foundation::Log::debug("error : "
                + (response.error ? response.error->description
                                  : "status " + std::to_string(response.statusCode)));
            foundation::Log::debug("not cached: " + withoutQuery(address));
            return;
        }
        const auto infoPath = pathIn(diskPath, cacheRequestOtherInfoFileName(address));
        const auto dataPath = pathIn(diskPath, cacheRequestFileName(address));
        // The description is written first because a lookup tests for the data file: once that
        // exists, its description is already in place. A failed first write skips the second.
        const bool kept
            = foundation::AtomicFile::write(infoPath,
                  describe(startedAt, response.mimeType(), charsetOf(response.header("Content-Type"))))
            && foundation::AtomicFile::write(dataPath, response.body);
        if (!kept) {
            // Half an entry would be served with another response's description.
            deleteFiles(dataPath, infoPath);
            foundation::Log::warning(
                "not cached, the cache files could not be written: " + withoutQuery(address));
            return;
        }
        foundation::Log::debug("recache " + withoutQuery(address));
    });
}

void CustomURLCache::removeAllCachedResponses()
{
    net::URLCache::removeAllCachedResponses();
    deleteCacheFolder();
}

void CustomURLCache::deleteCacheFolder()
{
    std::error_code error;
    // Takes the folder itself as well; pathIn makes it again when a file path is next asked for.
    std::filesystem::remove_all(folderOf(diskPath()), error);
}

void CustomURLCache::removeCachedResponseForRequest(const net::HttpRequest& request)
{
    net::URLCache::removeCachedResponseForRequest(request);
    deleteFiles(cacheFilePath(cacheRequestFileName(request.url)),
        cacheFilePath(cacheRequestOtherInfoFileName(request.url)));
}

std::uint64_t CustomURLCache::fileSizeAtPath(const std::filesystem::path& path)
{
    std::error_code error;
    // A symbolic link counts as 0 bytes, since its own status is examined and not that of its
    // target.
    const auto status = std::filesystem::symlink_status(path, error);
    if (error || !std::filesystem::is_regular_file(status))
        return 0;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

std::uint64_t CustomURLCache::folderSizeAtPath(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_directory(path, error))
        return 0;
    std::uint64_t total = 0;
    // Iterating with an error code avoids exceptions when files vanish during the walk. The first
    // error ends the loop, and the total reached so far is returned.
    for (auto it = std::filesystem::recursive_directory_iterator(path, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        total += fileSizeAtPath(it->path());
    return total;
}

std::uint64_t CustomURLCache::totalCacheSize() const { return folderSizeAtPath(folderOf(diskPath())); }

std::string CustomURLCache::sizeOfFile(const std::filesystem::path& path)
{
    std::error_code error;
    const std::uint64_t size
        = std::filesystem::is_directory(path, error) ? folderSizeAtPath(path) : fileSizeAtPath(path);
    // Covers an empty folder and a missing path as well as an empty file.
    if (size == 0)
        return "Zero KB";
    if (size < 1000)
        return std::to_string(size) + (size == 1 ? " byte" : " bytes");
    static constexpr const char* kUnits[] = { "KB", "MB", "GB", "TB" };
    double value = static_cast<double>(size) / 1000;
    std::size_t unit = 0;
    // Units are steps of 1000: 345,600 bytes give "346 KB" without a decimal, and 1,234,567 bytes
    // are divided once more to give "1.2 MB". The unit bound stops at TB, so larger sizes just
    // show a bigger number.
    while (value >= 1000 && unit + 1 < std::size(kUnits)) {
        value /= 1000;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", value, kUnits[unit]);
    return text;
}

void CustomURLCache::removeCacheWhenMaxDiskStorage(std::function<void()> done)
{
    // The decision runs on the main queue, where the cache is destroyed, so
    // it sees whether the cache is still there.
    auto state = m_state;
    foundation::Queue::global(foundation::Queue::Priority::High)
        .async([self = m_self, state, done = std::move(done)]() mutable {
            // Only the shared state is touched here, never the cache, which the main queue may
            // destroy during the measurement.
            std::filesystem::path diskPath;
            {
                std::lock_guard lock(state->mutex);
                diskPath = state->diskPath;
            }
            // Counts 1024-based megabytes, unlike sizeOfFile, so the limit of 40 is 41,943,040
            // bytes; a folder of exactly that size is kept.
            const double megabytes = static_cast<double>(folderSizeAtPath(folderOf(diskPath))) / 1024 / 1024;
            foundation::Queue::main().async([self, megabytes, done = std::move(done)] {
                if (*self && megabytes > kMaxDiskMegabytes)
                    (*self)->removeAllCachedResponses();
                // Runs whether or not anything was cleared, and also when the cache is already
                // gone.
                if (done)
                    done();
            });
        });
}
