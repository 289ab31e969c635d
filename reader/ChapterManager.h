// ChapterManager is the model of the book open in the reader: which book,
// which chapter or 20,000-unit slice of a local text file, and how the reader
// was entered. It produces the normalised text that pagination lays out and
// stores reading positions. Offsets and lengths are UTF-16 units of the
// normalised text; changing chapter, slice or file drops the cached text.
#pragma once

#include "reader/PaginateManager.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class BookInfo;
class ChapterInfo;

class ChapterManager : public PageTextSource {
public:
    static constexpr const char* kChaptersDownloadSuccessNotification
        = "ChapterManagerChaptersDownloadSuccess";
    static constexpr const char* kContentDownloadSuccessNotification = "ChapterManagerContentDownloadSuccess";
    static constexpr std::int64_t kSliceLength = 20000;

    enum BookType : unsigned { OnlineNovel = 0, PrintedBook = 1, LocalText = 2 };
    // Answers of the chapter moves.
    enum ChapterState : unsigned { BeforeFirst = 0, First = 1, Middle = 2, Last = 3, PastLast = 4 };
    // Answers of the slice moves.
    enum SliceMove : unsigned { StartReached = 0, Moved = 1, EndReached = 2 };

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
    unsigned bookType() const override { return m_bookType; }
    void setBookType(unsigned type) { m_bookType = type; }
    const std::optional<std::u16string>& contentStr() const { return m_contentStr; }
    void setContentStr(std::optional<std::u16string> content) { m_contentStr = std::move(content); }
    const std::optional<std::u16string>& txtBookStr() const { return m_txtBookStr; }
    void setTxtBookStr(std::optional<std::u16string> text) { m_txtBookStr = std::move(text); }
    unsigned bookEnterType() const { return m_bookEnterType; }
    void setBookEnterType(unsigned type) { m_bookEnterType = type; }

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
    std::optional<std::u16string> readChapterContent() override;
    // The stored text of the current chapter (UTF-8), or nothing.
    std::optional<std::string> currentContent();
    std::u16string transferContentFormat(const std::optional<std::string>& text);
    // Reads a local text file as UTF-8, else GB18030, else UTF-16; two spaces
    // when none of them decodes it.
    static std::string stringEncodingWithContentsOfFile(const std::string& path);

    // ---- Chapters ----
    std::int64_t currentChapterIndex();
    unsigned chaperStateWithIndex(std::int64_t index);
    void changeCurrentChapterIDWithIndex(std::int64_t index);
    unsigned nextChapter();
    unsigned preChapter();
    std::shared_ptr<ChapterInfo> nextChapterInfo();
    float currentChapterPercentag();
    std::optional<std::string> chapterName(float fraction);
    void updateChapterID(float fraction);

    // ---- Slices of a local text file ----
    std::int64_t splitTxtContent();
    static std::optional<std::u16string> getChapterContentWithPage(
        std::int64_t slice, const std::optional<std::u16string>& text);
    unsigned nextTxtMark();
    unsigned preTxtMark();
    std::int64_t txtContentLenght();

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
    ChapterManager();
    bool loadTxtBookStr();
    std::int64_t chapterIndexForFraction(float fraction);

    bool m_hasChapters = true;
    std::optional<std::string> m_bookId;
    std::optional<std::string> m_chapterId;
    std::uint32_t m_txtMarkId = 0;
    std::optional<std::string> m_txtBookName;
    unsigned m_bookType = OnlineNovel;
    std::optional<std::u16string> m_contentStr;
    std::optional<std::u16string> m_txtBookStr;
    unsigned m_bookEnterType = 0;
};
