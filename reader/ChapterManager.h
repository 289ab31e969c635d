// ChapterManager is the model of the book open in the reader: which book,
// which chapter or slice of a local text file, and how the reader was entered.
// It produces the normalised text that pagination lays out and stores reading
// positions. Offsets and lengths are UTF-16 units of the normalised text.
// Reading text is a pure read apart from asking once for a missing chapter's
// download; replies that arrive after their book was closed change nothing.
// A local text file is read a slice at a time (LocalTextFile) and scanned to
// its end in the background; only the slice being read is kept.
#pragma once

#include "bookdata/BookType.h"
#include "reader/ChapterTextCache.h"
#include "reader/PageTextSource.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class BookInfo;
class ChapterInfo;
class LocalTextFile;

class ChapterManager : public PageTextSource {
public:
    static constexpr const char* kChaptersDownloadSuccessNotification
        = "ChapterManagerChaptersDownloadSuccess";
    // Its user info names the chapter that arrived: "bookID" and "chapterID".
    static constexpr const char* kContentDownloadSuccessNotification = "ChapterManagerContentDownloadSuccess";
    static constexpr const char* kBookIdKey = "bookID";
    static constexpr const char* kChapterIdKey = "chapterID";
    // Posted on the main queue once the open local text file has been scanned
    // to its end, so its length is known; "textChanged" is true when slices
    // read before came from an encoding the file turned out not to be in.
    static constexpr const char* kLocalTextScannedNotification = "ChapterManagerLocalTextScanned";
    static constexpr const char* kTextChangedKey = "textChanged";

    using enum BookType;
    // How the reader was entered.
    enum class BookEnterType : unsigned { Bookshelf = 0, BookStore = 1 };
    using enum BookEnterType;
    // Answers of the chapter moves.
    enum class ChapterState : unsigned { BeforeFirst = 0, First = 1, Middle = 2, Last = 3, PastLast = 4 };
    using enum ChapterState;
    // Answers of the slice moves.
    enum class SliceMove : unsigned { StartReached = 0, Moved = 1, EndReached = 2 };
    using enum SliceMove;

    static ChapterManager& shareChapterManager();

    // ---- Fields ----
    bool hasChapters() const { return m_hasChapters; }
    void setHasChapters(bool value) { m_hasChapters = value; }
    const std::optional<std::string>& bookId() const { return m_bookId; }
    // Chooses the reading chapter, or downloads the catalogue first.
    void setBookId(std::optional<std::string> bookId);
    const std::optional<std::string>& chapterId() const { return m_chapterId; }
    void setChapterId(std::optional<std::string> chapterId);
    std::uint32_t txtMarkId() const override { return m_txtMarkId; }
    void setTxtMarkId(std::uint32_t mark);
    const std::optional<std::string>& txtBookName() const { return m_txtBookName; }
    void setTxtBookName(std::optional<std::string> name);
    BookType bookType() const override { return m_bookType; }
    void setBookType(BookType type) { m_bookType = type; }
    // The current slice of a local text file, once read.
    const std::optional<std::u16string>& contentStr() const { return m_contentStr; }
    BookEnterType bookEnterType() const { return m_bookEnterType; }
    void setBookEnterType(BookEnterType type) { m_bookEnterType = type; }

    std::optional<std::string> bookStoreBookName;
    std::optional<std::string> bookStoreBookAuthor;
    std::optional<std::string> bookStoreBookImageUrl;
    std::optional<std::string> bookStoreBookURlID;
    std::optional<std::string> bookStoreChapterName;

    // ---- Records ----
    std::shared_ptr<BookInfo> openBook();
    std::shared_ptr<ChapterInfo> currentChapterInfo();
    std::vector<std::shared_ptr<ChapterInfo>> allChapters();
    std::int64_t allChaptersCount();

    // ---- Text ----
    // The current chapter's text, read once and then kept; a missing chapter
    // answers its title line and asks for one download.
    std::optional<std::u16string> readChapterContent() override;
    // The stored text of the current chapter (UTF-8), or nothing.
    std::optional<std::string> currentContent();
    std::u16string transferContentFormat(const std::optional<std::string>& text);

    // ---- Chapters ----
    std::int64_t currentChapterIndex();
    ChapterState chaperStateWithIndex(std::int64_t index);
    void changeCurrentChapterIDWithIndex(std::int64_t index);
    ChapterState nextChapter();
    ChapterState preChapter();
    std::shared_ptr<ChapterInfo> nextChapterInfo();
    float currentChapterPercentag();
    std::optional<std::string> chapterName(float fraction);
    void updateChapterID(float fraction);

    // ---- Slices of a local text file ----
    // The number of slices and the length of the whole normalised text: both
    // read the file to its end when the background scan has not yet.
    std::int64_t splitTxtContent();
    SliceMove nextTxtMark();
    SliceMove preTxtMark();
    std::int64_t txtContentLenght();
    // The length for showing how far the reader is: a guess while the file is
    // still being scanned, so it never waits.
    std::int64_t txtContentLengthForDisplay();
    // Where slice `mark` starts in the whole text, and the slice holding an
    // offset of it. Slices are cut every 20,000 units but never inside a
    // surrogate pair; past the end both count in whole 20,000-unit slices.
    std::int64_t txtSliceStart(std::uint32_t mark);
    std::uint32_t txtSliceOfOffset(std::int64_t offset);
    std::int64_t currentSliceStart() override { return txtSliceStart(m_txtMarkId); }

    // ---- Reading position ----
    std::int64_t readingOffset();
    void persistentOffset(std::int64_t offset) override;

    // ---- Facts of the open book ----
    std::optional<std::string> currentChapterName() override;
    std::optional<std::string> currentBookName();
    std::optional<std::string> currentBookAuthor();
    std::optional<std::string> currentBookImageUrl();
    std::optional<std::string> currentBookURLID();
    // Where relative cover links point; a setting.
    static std::string coverImageBaseAddress();

    // Leaving the reader: forgets the book, keeps type, entry and store facts.
    void closeBook();

private:
    // transferContentFormat with the chapter's title already at hand.
    std::u16string formatContent(const std::string& title, const std::optional<std::string>& text) const;
    enum class DownloadState { Asked, Delivered };
    using ChapterKey = std::pair<std::string, std::string>; // book id, chapter id

    ChapterManager();
    // The open local text file, opened and its background scan started on
    // first use; nothing when it has no path.
    LocalTextFile* localText();
    std::optional<std::filesystem::path> currentContentPath();
    void askForChapterDownload();
    std::int64_t chapterIndexForFraction(float fraction);
    // A new book is open: replies for the one before are stale from now on.
    void forgetOpenBook();

    bool m_hasChapters = true;
    std::optional<std::string> m_bookId;
    std::optional<std::string> m_chapterId;
    std::uint32_t m_txtMarkId = 0;
    std::optional<std::string> m_txtBookName;
    BookType m_bookType = OnlineNovel;
    std::optional<std::u16string> m_contentStr;
    std::shared_ptr<LocalTextFile> m_localText; // the scan holds it weakly
    BookEnterType m_bookEnterType = Bookshelf;

    // Counts openings; a reply made for an earlier one is dropped.
    std::uint64_t m_opening = 0;
    ChapterTextCache m_chapterTexts;
    std::map<ChapterKey, DownloadState> m_chapterDownloads;
};
