// CustomURLCache answers GET requests from files of its own: per address a
// data file and a description file (property list: "time", "MIMEType",
// "textEncodingName") in "URLCACHE" under its disk path, with an optional
// lifetime and a 40 MB limit. A lookup that finds nothing usable starts one
// background fetch of the address (the table of fetches under way keeps it to
// one) and answers nothing, so the loader fetches the page itself meanwhile;
// the stored copy serves later lookups. Nothing installs it: it is a
// component ready for a web view's loader.
#pragma once

#include "platform/net/HttpClient.h"
#include "platform/net/URLCache.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

class CustomURLCache : public net::URLCache {
public:
    static constexpr const char* kCacheFolder = "URLCACHE";
    static constexpr double kMaxDiskMegabytes = 40;

    // Plain defaults: the user's caches folder, no lifetime, not serving.
    CustomURLCache();
    // A missing disk path means the user's caches folder.
    CustomURLCache(std::size_t memoryCapacity, std::size_t diskCapacity,
        std::optional<std::filesystem::path> diskPath, std::int32_t cacheTime);
    ~CustomURLCache() override;

    // The process-wide cache; its `useCache` decides whether any cache serves files.
    static CustomURLCache& shareInstance();

    std::int32_t cacheTime() const { return m_cacheTime; }
    void setCacheTime(std::int32_t seconds) { m_cacheTime = seconds; }
    std::filesystem::path diskPath() const;
    void setDiskPath(std::filesystem::path path);
    bool useCache() const { return m_useCache; }
    void setUseCache(bool use) { m_useCache = use; }
    // Addresses whose background fetch is under way.
    bool isFetching(const std::string& address) const;

    std::optional<net::CachedURLResponse> cachedResponseForRequest(const net::HttpRequest& request) override;
    void removeAllCachedResponses() override;
    void removeCachedResponseForRequest(const net::HttpRequest& request) override;

    static std::string cacheFolder() { return kCacheFolder; }
    // The file's path in the cache folder, making the folder when needed.
    std::filesystem::path cacheFilePath(const std::string& fileName);
    static std::string cacheRequestFileName(const std::string& address);
    static std::string cacheRequestOtherInfoFileName(const std::string& address);
    std::optional<net::CachedURLResponse> dataFromRequest(const net::HttpRequest& request);

    std::uint64_t totalCacheSize() const;
    static std::uint64_t folderSizeAtPath(const std::filesystem::path& path);
    static std::uint64_t fileSizeAtPath(const std::filesystem::path& path);
    // The size as a byte count in file style ("345 bytes", "1.2 MB").
    static std::string sizeOfFile(const std::filesystem::path& path);
    // Measures the folder off the main queue and, on the main queue, clears
    // everything when it holds more than 40 MB; `done` then runs there too.
    void removeCacheWhenMaxDiskStorage(std::function<void()> done = nullptr);
    void deleteCacheFolder();

    // What fetch completions share with the cache; they may outlive it.
    struct State {
        mutable std::mutex mutex;
        std::filesystem::path diskPath;
        std::set<std::string> inFlight;
    };

private:
    void fetch(const net::HttpRequest& request, double startedAt);

    std::int32_t m_cacheTime = 0;
    bool m_useCache = false;
    std::shared_ptr<State> m_state;
    // Cleared when the cache goes; read on the main queue only.
    std::shared_ptr<CustomURLCache*> m_self;
    net::HttpClient m_client;
};
