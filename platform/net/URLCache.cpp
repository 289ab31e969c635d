/*
 * Pairs a hash map from address to entry with a list of addresses in order of use. Each entry
 * holds its own list position, so a hit can move to the front and a removal can unlink without a
 * search. m_usage is the sum of the stored data sizes, so map, list and total must change together
 * under the one mutex.
 */
#include "platform/net/URLCache.h"

namespace net {

URLCache::URLCache(std::size_t memoryCapacity, std::size_t diskCapacity, std::filesystem::path)
    : m_memoryCapacity(memoryCapacity)
    , m_diskCapacity(diskCapacity)
{
}

std::optional<CachedURLResponse> URLCache::cachedResponseForRequest(const HttpRequest& request)
{
    std::lock_guard lock(m_mutex);
    auto found = m_entries.find(request.url);
    if (found == m_entries.end())
        return std::nullopt;
    // splice relinks the node and leaves its iterator valid, so the stored position needs no
    // update.
    m_order.splice(m_order.begin(), m_order, found->second.position);
    return found->second.response;
}

void URLCache::storeCachedResponse(const CachedURLResponse& response, const HttpRequest& request)
{
    std::lock_guard lock(m_mutex);
    if (auto found = m_entries.find(request.url); found != m_entries.end()) {
        m_usage -= found->second.response.data.size();
        m_order.erase(found->second.position);
        m_entries.erase(found);
    }
    // A response larger than the whole capacity is not kept at all.
    if (response.data.size() > m_memoryCapacity)
        return;
    m_order.push_front(request.url);
    m_entries.emplace(request.url, Entry { response, m_order.begin() });
    m_usage += response.data.size();
    // With a capacity of 10, an entry of 6 followed by one of 5 gives 11, so the 6 is dropped and
    // 5 remains.
    while (m_usage > m_memoryCapacity && !m_order.empty()) {
        auto oldest = m_entries.find(m_order.back());
        m_usage -= oldest->second.response.data.size();
        m_entries.erase(oldest);
        m_order.pop_back();
    }
}

void URLCache::removeCachedResponseForRequest(const HttpRequest& request)
{
    std::lock_guard lock(m_mutex);
    auto found = m_entries.find(request.url);
    if (found == m_entries.end())
        return;
    m_usage -= found->second.response.data.size();
    m_order.erase(found->second.position);
    m_entries.erase(found);
}

void URLCache::removeAllCachedResponses()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
    m_order.clear();
    m_usage = 0;
}

std::size_t URLCache::currentMemoryUsage() const
{
    std::lock_guard lock(m_mutex);
    return m_usage;
}

} // namespace net
