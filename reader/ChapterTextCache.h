// ChapterTextCache keeps the normalised text of the last few chapters read,
// per book, chapter and book type, so a page turn reads, decodes and
// normalises nothing. An entry holds only while its title and the identity of
// its file (device, inode, size, modification time) are unchanged: a chapter
// file written again, by a download or a package, is read again.
#pragma once

#include "bookdata/BookType.h"

#include <cstdint>
#include <filesystem>
#include <list>
#include <optional>
#include <string>

class ChapterTextCache {
public:
    struct Key {
        std::string bookId;
        std::string chapterId;
        BookType type = BookType::OnlineNovel;
        bool operator==(const Key&) const = default;
    };
    // What a file looked like when it was read; nothing for a missing file.
    struct FileStamp {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedNanoseconds = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static std::optional<FileStamp> stampOf(const std::filesystem::path& path);

    static constexpr std::size_t kCapacity = 4;

    const std::u16string* find(const Key& key, const std::string& title, const FileStamp& stamp);
    void store(const Key& key, const std::string& title, const FileStamp& stamp, std::u16string text);
    void clear() { m_entries.clear(); }

private:
    struct Entry {
        Key key;
        std::string title;
        FileStamp stamp;
        std::u16string text;
    };
    std::list<Entry> m_entries; // most recently used first
};
