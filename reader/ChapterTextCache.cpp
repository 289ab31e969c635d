/*
 * Finds and stores chapter texts in a short list that is searched from the front and reordered on
 * use. A lookup drops an entry that has gone stale, so the caller reads the file and stores the
 * text anew.
 */
#include "reader/ChapterTextCache.h"

#include <sys/stat.h>

std::optional<ChapterTextCache::FileStamp> ChapterTextCache::stampOf(const std::filesystem::path& path)
{
    struct stat info { };
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileStamp { static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
        static_cast<std::int64_t>(info.st_size),
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec };
}

const std::u16string* ChapterTextCache::find(const Key& key, const std::string& title, const FileStamp& stamp)
{
    for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
        if (!(entry->key == key))
            continue;
        if (entry->title != title || !(entry->stamp == stamp)) {
            m_entries.erase(entry);
            return nullptr;
        }
        // Splicing relinks the node without copying the text. The pointer handed out lasts until
        // that entry is replaced, evicted or cleared.
        m_entries.splice(m_entries.begin(), m_entries, entry);
        return &m_entries.front().text;
    }
    return nullptr;
}

void ChapterTextCache::store(
    const Key& key, const std::string& title, const FileStamp& stamp, std::u16string text)
{
    // One entry per key, so find can stop at its first match.
    m_entries.remove_if([&](const Entry& entry) { return entry.key == key; });
    m_entries.push_front(Entry { key, title, stamp, std::move(text) });
    while (m_entries.size() > kCapacity)
        m_entries.pop_back();
}
