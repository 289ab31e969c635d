// URLCache keeps responses in memory, keyed by the request's address, up to
// a memory capacity (least recently used first out). It stands in for the
// phone's shared URL cache: a subclass may answer from storage of its own.
// Safe to use from any thread.
#pragma once

#include "platform/net/HttpRequest.h"

#include <cstddef>
#include <filesystem>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace net {

// What a cache knows of a response besides its data.
struct URLResponse {
    std::string url;
    std::string mimeType;
    long long expectedContentLength = -1;
    std::string textEncodingName;
};

struct CachedURLResponse {
    URLResponse response;
    std::string data;
};

class URLCache {
public:
    static constexpr std::size_t kDefaultMemoryCapacity = 4 * 1024 * 1024;
    static constexpr std::size_t kDefaultDiskCapacity = 20 * 1024 * 1024;

    URLCache(std::size_t memoryCapacity = kDefaultMemoryCapacity,
        std::size_t diskCapacity = kDefaultDiskCapacity, std::filesystem::path diskPath = {});
    virtual ~URLCache() = default;
    URLCache(const URLCache&) = delete;
    URLCache& operator=(const URLCache&) = delete;

    virtual std::optional<CachedURLResponse> cachedResponseForRequest(const HttpRequest& request);
    virtual void storeCachedResponse(const CachedURLResponse& response, const HttpRequest& request);
    virtual void removeCachedResponseForRequest(const HttpRequest& request);
    virtual void removeAllCachedResponses();

    std::size_t memoryCapacity() const { return m_memoryCapacity; }
    std::size_t diskCapacity() const { return m_diskCapacity; }
    std::size_t currentMemoryUsage() const;

private:
    using Order = std::list<std::string>;
    struct Entry {
        CachedURLResponse response;
        Order::iterator position;
    };

    const std::size_t m_memoryCapacity;
    const std::size_t m_diskCapacity;
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_entries;
    Order m_order; // most recently used first
    std::size_t m_usage = 0;
};

} // namespace net
