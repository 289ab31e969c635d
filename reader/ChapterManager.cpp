/*
 * Holds which book, chapter or slice of a local file is open, and produces its text, its
 * neighbours and its reading position. A stored chapter is formatted and cached under its file's
 * stamp; a missing one is requested from the registered download manager, whose reply is announced
 * by a notification so that readers ask again. Local files are read in slices from one
 * LocalTextFile, scanned further in the background. Changing the book raises a counter that late
 * replies compare, so they cannot touch the next book.
 */
#include "reader/ChapterManager.h"

#include "bookdata/BookInfo.h"
#include "bookdata/BookServiceSettings.h"
#include "bookdata/ChapterInfo.h"
#include "bookdata/CurrentBookContext.h"
#include "bookdata/DUVOWorkingFolderManager.h"
#include "bookdata/RCBookInfoManager.h"
#include "bookdata/RCBookManager.h"
#include "bookdata/RCChapterInfoManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Queue.h"
#include "platform/foundation/Settings.h"
#include "reader/ChapterDownloading.h"
#include "reader/ChapterTextFormat.h"
#include "reader/LocalTextFile.h"
#include "reader/LocalTextSlicer.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kCoverImageBaseSetting = "cover_image_base_url";
constexpr const char* kCoverImagePath = "bookimg/public/";

std::optional<std::string> recordString(const std::shared_ptr<store::Object>& record, const char* key)
{
    return record ? record->stringValue(key) : std::nullopt;
}

} // namespace

ChapterManager& ChapterManager::shareChapterManager()
{
    static ChapterManager manager;
    return manager;
}

// The hooks look the manager up when they are called, not now: entering shareChapterManager()
// again while its static is being constructed would be undefined behaviour.
ChapterManager::ChapterManager()
{
    // The request builders learn the open book through this hook.
    CurrentBookContext::setBookTypeProvider(
        [] { return static_cast<long>(shareChapterManager().bookType()); });
    CurrentBookContext::setBookIdProvider([] { return shareChapterManager().bookId(); });
}

// ---- Fields ----

void ChapterManager::forgetOpenBook()
{
    // Replies still on their way captured the old number and will be dropped. Their download marks
    // must go too, since those replies no longer clear them and a reopened book could otherwise
    // never ask again.
    ++m_opening;
    m_chapterDownloads.clear();
    m_chapterTexts.clear();
}

void ChapterManager::setBookId(std::optional<std::string> bookId)
{
    // Setting the same id again keeps the cached texts and the running requests.
    if (bookId != m_bookId)
        forgetOpenBook();
    m_bookId = std::move(bookId);
    if (!m_bookId)
        return;
    // A stored reading record means the book was read before, so its chapter is taken up again
    // without downloading the catalogue.
    if (auto reading = RCChapterInfoManager::getReadingChapterInfoByBookID(*m_bookId)) {
        setChapterId(recordString(reading, "chapterID"));
        return;
    }
    ChapterDownloading* downloads = ChapterDownloading::shared();
    if (!downloads)
        return;
    std::string requested = *m_bookId;
    // A reply for a book that has been closed or replaced since is dropped.
    auto stillOpen
        = [this, requested, opening = m_opening] { return m_opening == opening && m_bookId == requested; };
    // Fills in the reading chapter only if none has been chosen while the catalogue was loading.
    // The notification goes out either way.
    auto afterCatalogue = [this, requested] {
        if (!m_chapterId || m_chapterId->empty())
            setChapterId(
                recordString(RCChapterInfoManager::getReadingChapterInfoByBookID(requested), "chapterID"));
        foundation::NotificationCenter::defaultCenter().post(
            kChaptersDownloadSuccessNotification, nullptr, foundation::Value());
    };
    downloads->downloadBookCatalog(
        requested,
        [this, requested, afterCatalogue, stillOpen](const foundation::Value&) {
            if (!stillOpen())
                return;
            // A printed book is announced only after a second request, because its information
            // decides whether text is read by chapter or from one file for the whole book.
            if (m_bookType != PrintedBook) {
                afterCatalogue();
                return;
            }
            ChapterDownloading* downloads = ChapterDownloading::shared();
            if (!downloads)
                return;
            downloads->getBookInfo(
                requested,
                [this, afterCatalogue, stillOpen](const foundation::Value& reply) {
                    if (!stillOpen())
                        return;
                    const foundation::Value* hasChapter = nullptr;
                    if (reply.is_object() && reply.contains("data") && reply["data"].is_object()
                        && reply["data"].contains("has_chapter"))
                        hasChapter = &reply["data"]["has_chapter"];
                    if (hasChapter) {
                        // The flag may come as a number or as a string: 0 and "0" both mean no
                        // chapters, and so does a string that does not start with a number, which
                        // atoll reads as 0. Null, other types and numbers that do not fit count as
                        // 1. A missing key leaves the setting untouched.
                        long long value = hasChapter->is_number()
                            ? foundation::checkedInteger<long long>(*hasChapter).value_or(1)
                            : hasChapter->is_string() ? std::atoll(hasChapter->get<std::string>().c_str())
                                                      : 1;
                        if (value == 0)
                            m_hasChapters = false;
                    }
                    afterCatalogue();
                },
                nullptr);
        },
        nullptr, true);
}

void ChapterManager::setChapterId(std::optional<std::string> chapterId)
{
    m_contentStr.reset();
    m_chapterId = std::move(chapterId);
}

void ChapterManager::setTxtMarkId(std::uint32_t mark)
{
    m_txtMarkId = mark;
    // The kept text belongs to the previous slice.
    m_contentStr.reset();
}

void ChapterManager::setTxtBookName(std::optional<std::string> name)
{
    if (name != m_txtBookName)
        forgetOpenBook();
    m_txtBookName = std::move(name);
    m_contentStr.reset();
    // Dropped even when the name is unchanged, so the next read opens the file anew. The
    // background scan holds the old file only weakly and ends by itself.
    m_localText.reset();
}

void ChapterManager::closeBook()
{
    // The ids below are cleared directly rather than through their setters, so pending replies
    // have to be invalidated here.
    forgetOpenBook();
    m_bookId.reset();
    m_chapterId.reset();
    m_txtBookName.reset();
    m_contentStr.reset();
    m_localText.reset();
    m_txtMarkId = 0;
}

// ---- Records ----

std::shared_ptr<BookInfo> ChapterManager::openBook()
{
    // Local files are recorded by name, all other books by id.
    if (m_bookType == LocalText)
        return m_txtBookName ? RCBookInfoManager::getBookInfoByBookName(*m_txtBookName) : nullptr;
    return m_bookId ? RCBookInfoManager::getBookInfoByBookID(*m_bookId) : nullptr;
}

std::shared_ptr<ChapterInfo> ChapterManager::currentChapterInfo()
{
    // A chapter record is looked up by both ids, so either one missing means no record.
    if (!m_chapterId || !m_bookId)
        return nullptr;
    return RCChapterInfoManager::getChapterInfoByChapterID(*m_chapterId, *m_bookId);
}

std::vector<std::shared_ptr<ChapterInfo>> ChapterManager::allChapters()
{
    return m_bookId ? RCChapterInfoManager::getAllChapterInfosByBookID(*m_bookId)
                    : std::vector<std::shared_ptr<ChapterInfo>>();
}

std::int64_t ChapterManager::allChaptersCount()
{
    return m_bookId ? RCChapterInfoManager::getAllChapterCountByBookID(*m_bookId) : 0;
}

// ---- Text ----

std::optional<std::u16string> ChapterManager::readChapterContent()
{
    // Local text is kept as a single formatted slice in m_contentStr, which must be reset wherever
    // the mark or the file changes.
    if (m_bookType == LocalText) {
        if (m_contentStr)
            return m_contentStr;
        LocalTextFile* file = localText();
        if (!file)
            return std::nullopt;
        m_contentStr = file->slice(m_txtMarkId);
        return m_contentStr;
    }
    const std::string title = currentChapterName().value_or(std::string());
    const auto path = currentContentPath();
    // The stamp is taken before the text is read. If the file is replaced in between, the new text
    // is cached under the old stamp and the next read simply misses.
    const auto stamp = path ? ChapterTextCache::stampOf(*path) : std::nullopt;
    const ChapterTextCache::Key key { m_bookId.value_or(std::string()), m_chapterId.value_or(std::string()),
        m_bookType };
    // The title is compared as well because it is worked into the formatted text; a renamed
    // chapter must be formatted again.
    if (stamp)
        if (const std::u16string* cached = m_chapterTexts.find(key, title, *stamp))
            return *cached;
    std::optional<std::string> stored = stamp ? currentContent() : std::nullopt;
    // An empty file counts as missing. The result then has no chapter text and is not cached, so
    // the next read looks at the file again.
    if (!stored || stored->empty()) {
        askForChapterDownload();
        return formatContent(title, stored);
    }
    // The title read above: each read of it is a store fetch.
    std::u16string text = formatContent(title, stored);
    m_chapterTexts.store(key, title, *stamp, text);
    return text;
}

void ChapterManager::askForChapterDownload()
{
    if (!m_chapterId || !m_bookId)
        return;
    ChapterDownloading* downloads = ChapterDownloading::shared();
    if (!downloads)
        return;
    // Without its record (the catalogue is still on its way) the chapter cannot
    // be asked for yet; it is asked for when a layout reads it once the
    // catalogue is stored.
    auto chapter = currentChapterInfo();
    if (!chapter)
        return;
    const ChapterKey key { *m_bookId, *m_chapterId };
    // Asked once at a time; whatever the request's ending the mark is cleared,
    // except that a delivered chapter that still left no text is not asked for
    // again, so a reply never starts a loop.
    if (!m_chapterDownloads.try_emplace(key, DownloadState::Asked).second)
        return;
    const std::uint64_t opening = m_opening;
    // The mark is set before this call because a text already stored may answer before it returns.
    // Marking afterwards would come too late for that answer.
    downloads->chapterContent(
        chapter,
        [this, key, opening](const foundation::Value&) {
            if (opening != m_opening)
                return;
            // Set before the post: an observer may read the chapter at once, and if there is still
            // no text, this state stops it from asking again.
            m_chapterDownloads[key] = DownloadState::Delivered;
            foundation::NotificationCenter::defaultCenter().post(kContentDownloadSuccessNotification, nullptr,
                foundation::Value { { kBookIdKey, key.first }, { kChapterIdKey, key.second } });
        },
        [this, key, opening](const std::string&, const foundation::Value&) {
            // Without the mark, the next read of the chapter may try the download again.
            if (opening == m_opening)
                m_chapterDownloads.erase(key);
        });
}

LocalTextFile* ChapterManager::localText()
{
    if (m_localText)
        return m_localText.get();
    if (!m_txtBookName)
        return nullptr;
    auto path = DUVOWorkingFolderManager::defaultManager().bookPathWithBookName(*m_txtBookName);
    if (path.empty())
        return nullptr;
    m_localText = std::make_shared<LocalTextFile>(path);
    // A file that is complete straight after opening needs neither the background scan nor its
    // notification.
    if (m_localText->scanned())
        return m_localText.get();
    // The rest of the file is scanned in the background; the scan stops when
    // the book is closed, and its end is announced on the main queue.
    std::weak_ptr<LocalTextFile> weak = m_localText;
    foundation::Queue::global().async([weak] {
        // The file is locked for one step at a time and released in between, so after the book is
        // closed at most the running step is finished.
        while (auto file = weak.lock())
            if (!file->scanStep())
                break;
        foundation::Queue::main().async([weak] {
            ChapterManager& manager = shareChapterManager();
            auto file = weak.lock();
            // Compares the file itself, not its name, so a scan of a file that has since been
            // replaced announces nothing, even if both have the same name.
            if (file && file == manager.m_localText)
                foundation::NotificationCenter::defaultCenter().post(kLocalTextScannedNotification, nullptr,
                    foundation::Value { { kTextChangedKey, file->staleTextHandedOut() } });
        });
    });
    return m_localText.get();
}

std::optional<std::filesystem::path> ChapterManager::currentContentPath()
{
    if (!m_bookId)
        return std::nullopt;
    auto& folders = DUVOWorkingFolderManager::defaultManager();
    // A printed book without chapters has one file for everything: the full text if it is there,
    // else the free part. The path of the free part is returned without a check; if that file is
    // missing too, the caller gets no stamp and treats the text as absent.
    if (m_bookType == PrintedBook && !m_hasChapters) {
        const auto book = folders.bookPathWithBookID(*m_bookId);
        if (book.empty())
            return std::nullopt;
        auto all = book / (std::string(DUVOWorkingFolderManager::kAllTextName) + ".txt");
        if (ChapterTextCache::stampOf(all))
            return all;
        return book / (std::string(DUVOWorkingFolderManager::kFreeTextName) + ".txt");
    }
    if (!m_chapterId)
        return std::nullopt;
    auto path = folders.bookChapterPathWithBookID(*m_bookId, *m_chapterId);
    return path.empty() ? std::nullopt : std::optional(path);
}

std::optional<std::string> ChapterManager::currentContent()
{
    auto& books = RCBookManager::defaultManager();
    // The choice between whole-book and chapter text must match currentContentPath(), since the
    // text read here is cached under the stamp of the path chosen there.
    if (m_bookType == PrintedBook && !m_hasChapters)
        return m_bookId ? books.getNoChaptersTushuBookTextWithBookID(*m_bookId) : std::nullopt;
    if (m_chapterId && m_bookId && books.isExistBookTextWithBookID(*m_bookId, *m_chapterId))
        return books.getBookTextWithBookID(*m_bookId, *m_chapterId);
    return std::nullopt;
}

std::u16string ChapterManager::transferContentFormat(const std::optional<std::string>& text)
{
    // The title is fetched only for the types whose text includes it, which saves a store fetch
    // for the others.
    if (m_bookType != OnlineNovel && m_bookType != PrintedBook)
        return formatContent(std::string(), text);
    return formatContent(currentChapterName().value_or(std::string()), text);
}

std::u16string ChapterManager::formatContent(
    const std::string& title, const std::optional<std::string>& text) const
{
    // Local text gets no title. Types other than the three handled here give an empty string.
    if (m_bookType == LocalText)
        return ChapterTextFormat::normaliseLocalText(text.value_or(std::string()));
    if (m_bookType != OnlineNovel && m_bookType != PrintedBook)
        return {};
    return ChapterTextFormat::normaliseChapter(title, text);
}

// ---- Chapters ----

std::int64_t ChapterManager::currentChapterIndex()
{
    auto chapters = allChapters();
    std::int64_t index = 0;
    for (const auto& chapter : chapters) {
        // The check for an open chapter keeps a record without an id from matching an unset one.
        if (m_chapterId && recordString(chapter, "chapterID") == m_chapterId)
            return index;
        ++index;
    }
    // An unlisted chapter gives the position past the end: with 10 chapters it is 10, so
    // preChapter() goes to 9, the last one.
    return static_cast<std::int64_t>(chapters.size());
}

ChapterManager::ChapterState ChapterManager::chaperStateWithIndex(std::int64_t index)
{
    std::int64_t count = allChaptersCount();
    // Tested before the first position, so the only chapter of a book counts as Last, not First.
    if (index + 1 == count)
        return Last;
    if (index == 0)
        return First;
    if (index < 0)
        return BeforeFirst;
    if (index == count)
        return PastLast;
    return Middle;
}

void ChapterManager::changeCurrentChapterIDWithIndex(std::int64_t index)
{
    auto chapters = allChapters();
    if (chapters.empty())
        return;
    auto count = static_cast<std::int64_t>(chapters.size());
    // Out-of-range positions are pulled to the nearest end: with 10 chapters, 12 becomes 9 and -1
    // becomes 0.
    if (index >= count - 1)
        index = count - 1;
    else if (index < 1)
        index = 0;
    setChapterId(recordString(chapters[static_cast<std::size_t>(index)], "chapterID"));
}

ChapterManager::ChapterState ChapterManager::nextChapter()
{
    // The state comes from the position asked for, not the clamped one. With 10 chapters, moving
    // on from 8 gives Last; moving on from 9 stays on 9 and gives PastLast, which is how the
    // caller learns that there was nowhere to go.
    std::int64_t index = currentChapterIndex() + 1;
    changeCurrentChapterIDWithIndex(index);
    return chaperStateWithIndex(index);
}

ChapterManager::ChapterState ChapterManager::preChapter()
{
    // From the first chapter this asks for -1, so the chapter stays the same and the result is
    // BeforeFirst.
    std::int64_t index = currentChapterIndex() - 1;
    changeCurrentChapterIDWithIndex(index);
    return chaperStateWithIndex(index);
}

std::shared_ptr<ChapterInfo> ChapterManager::nextChapterInfo()
{
    auto chapters = allChapters();
    std::int64_t index = currentChapterIndex() + 1;
    // Null after the last chapter, and also when the open chapter is not in the list, since its
    // position is then already past the end.
    if (index < 0 || index >= static_cast<std::int64_t>(chapters.size()))
        return nullptr;
    return chapters[static_cast<std::size_t>(index)];
}

float ChapterManager::currentChapterPercentag()
{
    std::int64_t count = allChaptersCount();
    // One chapter (or none) has no span to divide by.
    if (count <= 1)
        return 0.0f;
    // Positions are divided by the last one, so the ends map to 0 and 1: the chapter at position 3
    // of 10 gives 3/9, about 0.33.
    return static_cast<float>(currentChapterIndex()) / static_cast<float>(count - 1);
}

std::int64_t ChapterManager::chapterIndexForFraction(float fraction)
{
    std::int64_t count = allChaptersCount();
    // NaN or infinity must be caught here because converting it to an integer is undefined.
    if (count <= 0 || !std::isfinite(fraction))
        return -1;
    float scaled = static_cast<float>(count - 1) * fraction;
    // Rounds towards zero: with 10 chapters, 0.5 scales to 4.5 and gives 4, and only a fraction of
    // 1 reaches 9.
    auto index = static_cast<std::int64_t>(std::trunc(scaled));
    return index >= 0 && index < count ? index : -1;
}

std::optional<std::string> ChapterManager::chapterName(float fraction)
{
    std::int64_t index = chapterIndexForFraction(fraction);
    if (index < 0)
        return std::nullopt;
    auto chapters = allChapters();
    // The count and the list come from separate store reads, so the position is checked again
    // against the list actually fetched.
    if (index >= static_cast<std::int64_t>(chapters.size()))
        return std::nullopt;
    return recordString(chapters[static_cast<std::size_t>(index)], "chapterTitle");
}

void ChapterManager::updateChapterID(float fraction)
{
    std::int64_t index = chapterIndexForFraction(fraction);
    auto chapters = allChapters();
    // A fraction that matches no chapter leaves the open one as it is.
    if (index < 0 || index >= static_cast<std::int64_t>(chapters.size()))
        return;
    setChapterId(recordString(chapters[static_cast<std::size_t>(index)], "chapterID"));
}

// ---- Slices ----

std::int64_t ChapterManager::splitTxtContent()
{
    LocalTextFile* file = localText();
    return file ? file->sliceCount() : 0;
}

ChapterManager::SliceMove ChapterManager::nextTxtMark()
{
    LocalTextFile* file = localText();
    // Widened before adding, so the largest 32-bit mark does not wrap round to slice 0.
    if (!file || !file->hasSlice(static_cast<std::int64_t>(m_txtMarkId) + 1))
        return EndReached;
    ++m_txtMarkId;
    m_contentStr.reset();
    return Moved;
}

ChapterManager::SliceMove ChapterManager::preTxtMark()
{
    // The mark is unsigned; going below 0 would wrap to a huge slice number.
    if (m_txtMarkId == 0)
        return StartReached;
    --m_txtMarkId;
    m_contentStr.reset();
    return Moved;
}

std::int64_t ChapterManager::txtContentLenght()
{
    LocalTextFile* file = localText();
    return file ? file->length() : 0;
}

std::int64_t ChapterManager::txtContentLengthForDisplay()
{
    LocalTextFile* file = localText();
    return file ? file->estimatedLength() : 0;
}

std::int64_t ChapterManager::txtSliceStart(std::uint32_t mark)
{
    LocalTextFile* file = localText();
    auto start = file ? file->sliceStart(mark) : std::nullopt;
    // Without a file, or for a slice whose start the file cannot give, the start is worked out
    // from the mark alone.
    return start ? *start : LocalTextSlicer::plainSliceStart(mark);
}

std::uint32_t ChapterManager::txtSliceOfOffset(std::int64_t offset)
{
    LocalTextFile* file = localText();
    auto slice = file ? file->sliceContaining(offset) : std::nullopt;
    // The fallback assumes slices of equal length, so an offset of two and a half slice lengths
    // falls in slice 2. Negative offsets count as 0.
    return static_cast<std::uint32_t>(
        slice ? *slice : std::max<std::int64_t>(offset, 0) / LocalTextSlicer::kSliceLength);
}

// ---- Reading position ----

std::int64_t ChapterManager::readingOffset()
{
    // A local file has one position in its book record; other books have one in each chapter's
    // record. No record or no value means the start.
    std::optional<std::int64_t> offset;
    if (m_bookType == LocalText) {
        if (auto book = openBook())
            offset = book->integerValue("readingLocation");
    } else if (auto chapter = currentChapterInfo()) {
        offset = chapter->integerValue("offset");
    }
    return offset.value_or(0);
}

void ChapterManager::persistentOffset(std::int64_t offset)
{
    if (m_bookType == LocalText) {
        if (!m_txtBookName)
            return;
        // Clamped before the cast, since -1 would turn into an enormous unsigned position.
        RCBookInfoManager::updateBookReadingLocation(
            static_cast<std::uint64_t>(std::max<std::int64_t>(offset, 0)), *m_txtBookName);
        RCBookInfoManager::updateBookOpenTimeWithBookName(*m_txtBookName);
        return;
    }
    if (!m_bookId)
        return;
    // Saving a position also renews the book's open time, as in the local branch.
    RCChapterInfoManager::updateReadingTimeByBookId(m_bookId, m_chapterId, offset);
    RCBookInfoManager::updateBookOpenTimeWithBookID(*m_bookId);
}

// ---- Facts of the open book ----

std::optional<std::string> ChapterManager::currentChapterName()
{
    // A stored record wins even when it has no title; the name handed over by the store page
    // serves only while there is no record.
    if (auto chapter = currentChapterInfo())
        return chapter->stringValue("chapterTitle");
    return m_bookEnterType == BookStore ? bookStoreChapterName : std::nullopt;
}

std::optional<std::string> ChapterManager::currentBookName()
{
    // A book opened from the shelf is described by its stored record, one opened from the store by
    // the fields set on this manager.
    if (m_bookEnterType == Bookshelf)
        return recordString(openBook(), "bookName");
    return m_bookEnterType == BookStore ? bookStoreBookName : std::nullopt;
}

std::optional<std::string> ChapterManager::currentBookAuthor()
{
    if (m_bookEnterType == Bookshelf)
        return recordString(openBook(), "bookAuthor");
    return m_bookEnterType == BookStore ? bookStoreBookAuthor : std::nullopt;
}

std::string ChapterManager::coverImageBaseAddress()
{
    std::string service = BookServiceSettings::baseURL();
    // The slash is added only when missing, so the image path joins cleanly. A configured setting
    // replaces the whole result.
    if (service.empty() || service.back() != '/')
        service += '/';
    return foundation::Settings::shared().string(kCoverImageBaseSetting, service + kCoverImagePath);
}

std::optional<std::string> ChapterManager::currentBookImageUrl()
{
    if (m_bookEnterType == BookStore)
        return bookStoreBookImageUrl;
    if (m_bookEnterType != Bookshelf)
        return std::nullopt;
    auto link = recordString(openBook(), "image_link");
    // Links that already start with "http" are complete and returned unchanged, as is a missing
    // one. Others are paths and get the image base in front.
    if (!link || link->rfind("http", 0) == 0)
        return link;
    return coverImageBaseAddress() + *link;
}

std::optional<std::string> ChapterManager::currentBookURLID()
{
    if (m_bookEnterType == Bookshelf)
        return recordString(openBook(), "url_id");
    return m_bookEnterType == BookStore ? bookStoreBookURlID : std::nullopt;
}
