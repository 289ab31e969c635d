#include "reader/ChapterManager.h"

#include "bookdata/BookInfo.h"
#include "bookdata/ChapterInfo.h"
#include "bookdata/CurrentBookContext.h"
#include "bookdata/DUVOWorkingFolderManager.h"
#include "bookdata/RCBookInfoManager.h"
#include "bookdata/RCBookManager.h"
#include "bookdata/RCChapterInfoManager.h"
#include "platform/foundation/Gb18030.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Regex.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Unicode.h"
#include "reader/ChapterDownloading.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace {

constexpr const char* kCoverImageBaseSetting = "cover_image_base_url";
constexpr const char* kCoverImagePath = "bookimg/public/";
constexpr const char* kUndecodableText = "  ";

std::optional<std::string> recordString(const std::shared_ptr<store::Object>& record, const char* key)
{
    return record ? record->stringValue(key) : std::nullopt;
}

std::int64_t utf16Length(const std::optional<std::string>& text)
{
    return text ? static_cast<std::int64_t>(foundation::Unicode::toUtf16(*text).size()) : 0;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isValidUtf8(std::string_view bytes)
{
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* end = p + bytes.size();
    while (p < end) {
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra = 0;
        char32_t minimum = 0;
        char32_t code = 0;
        if ((c & 0xE0) == 0xC0) {
            extra = 1, minimum = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, minimum = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, minimum = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
            return false;
        p += extra + 1;
    }
    return true;
}

// UTF-16 with a byte-order mark honoured, big-endian without one.
std::optional<std::string> decodeUtf16(std::string_view bytes)
{
    if (bytes.size() % 2)
        return std::nullopt;
    bool little = false;
    std::size_t start = 0;
    if (bytes.size() >= 2) {
        auto b0 = static_cast<unsigned char>(bytes[0]);
        auto b1 = static_cast<unsigned char>(bytes[1]);
        if (b0 == 0xFF && b1 == 0xFE)
            little = true, start = 2;
        else if (b0 == 0xFE && b1 == 0xFF)
            start = 2;
    }
    std::u16string units;
    units.reserve((bytes.size() - start) / 2);
    for (std::size_t i = start; i < bytes.size(); i += 2) {
        auto a = static_cast<unsigned char>(bytes[i]);
        auto b = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(static_cast<char16_t>(little ? (b << 8 | a) : (a << 8 | b)));
    }
    for (std::size_t i = 0; i < units.size(); ++i) {
        char16_t unit = units[i];
        if (unit >= 0xD800 && unit < 0xDC00) {
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] >= 0xE000)
                return std::nullopt;
            ++i;
        } else if (unit >= 0xDC00 && unit < 0xE000) {
            return std::nullopt;
        }
    }
    return foundation::Unicode::toUtf8(units);
}

// Decodes one code point of valid UTF-8 at `p` and moves past it.
char32_t nextCodePoint(const unsigned char*& p, const unsigned char* end)
{
    unsigned char c = *p++;
    if (c < 0x80)
        return c;
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : 3;
    char32_t code = c & (0x3F >> extra);
    for (int i = 0; i < extra && p < end; ++i)
        code = (code << 6) | (*p++ & 0x3F);
    return code;
}

void appendUtf16(std::u16string& out, char32_t code)
{
    if (code < 0x10000) {
        out.push_back(static_cast<char16_t>(code));
    } else {
        code -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    }
}

// A local text file's paragraphs: every run of line breaks and the white space
// after it becomes one line feed and a tab, and the text starts with a tab
// instead of its leading white space. One pass, since files run to many MB.
std::u16string normaliseLocalText(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    out.push_back(u'\t');
    auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const unsigned char* end = p + utf8.size();
    bool skippingWhiteSpace = true;
    while (p < end) {
        char32_t code = nextCodePoint(p, end);
        if (skippingWhiteSpace) {
            if (u_isUWhiteSpace(static_cast<UChar32>(code)))
                continue;
            skippingWhiteSpace = false;
        }
        if (code == u'\r' || code == u'\n') {
            out.append(u"\n\t");
            skippingWhiteSpace = true;
            continue;
        }
        appendUtf16(out, code);
    }
    return out;
}

void replaceAllPlain(std::string& text, std::string_view what, std::string_view with)
{
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

} // namespace

ChapterManager& ChapterManager::shareChapterManager()
{
    static ChapterManager manager;
    return manager;
}

ChapterManager::ChapterManager()
{
    // The request builders learn the open book through this hook.
    CurrentBookContext::setBookTypeProvider(
        [] { return static_cast<long>(shareChapterManager().bookType()); });
    CurrentBookContext::setBookIdProvider([] { return shareChapterManager().bookId(); });
}

// ---- Fields ----

void ChapterManager::setBookId(std::optional<std::string> bookId)
{
    m_bookId = std::move(bookId);
    if (!m_bookId)
        return;
    if (auto reading = RCChapterInfoManager::getReadingChapterInfoByBookID(*m_bookId)) {
        setChapterId(recordString(reading, "chapterID"));
        return;
    }
    ChapterDownloading* downloads = ChapterDownloading::shared();
    if (!downloads)
        return;
    std::string requested = *m_bookId;
    auto afterCatalogue = [this, requested] {
        if (!m_chapterId || m_chapterId->empty())
            setChapterId(
                recordString(RCChapterInfoManager::getReadingChapterInfoByBookID(requested), "chapterID"));
        foundation::NotificationCenter::defaultCenter().post(
            kChaptersDownloadSuccessNotification, nullptr, foundation::Value());
    };
    downloads->downloadBookCatalog(
        requested,
        [this, requested, afterCatalogue](const foundation::Value&) {
            if (m_bookType != PrintedBook) {
                afterCatalogue();
                return;
            }
            ChapterDownloading* downloads = ChapterDownloading::shared();
            if (!downloads)
                return;
            downloads->getBookInfo(
                requested,
                [this, afterCatalogue](const foundation::Value& reply) {
                    const foundation::Value* hasChapter = nullptr;
                    if (reply.is_object() && reply.contains("data") && reply["data"].is_object()
                        && reply["data"].contains("has_chapter"))
                        hasChapter = &reply["data"]["has_chapter"];
                    if (hasChapter) {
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
    m_contentStr.reset();
}

void ChapterManager::setTxtBookName(std::optional<std::string> name)
{
    m_txtBookName = std::move(name);
    m_contentStr.reset();
    m_txtBookStr.reset();
}

void ChapterManager::closeBook()
{
    m_bookId.reset();
    m_chapterId.reset();
    m_txtBookName.reset();
    m_contentStr.reset();
    m_txtBookStr.reset();
    m_txtMarkId = 0;
}

// ---- Records ----

std::shared_ptr<BookInfo> ChapterManager::openBook()
{
    if (m_bookType == LocalText)
        return m_txtBookName ? RCBookInfoManager::getBookInfoByBookName(*m_txtBookName) : nullptr;
    return m_bookId ? RCBookInfoManager::getBookInfoByBookID(*m_bookId) : nullptr;
}

std::shared_ptr<ChapterInfo> ChapterManager::currentChapterInfo()
{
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
    if (m_bookType != LocalText) {
        if (m_contentStr
            && static_cast<std::int64_t>(m_contentStr->size()) > utf16Length(currentChapterName()) + 1)
            return m_contentStr;
        std::shared_ptr<ChapterInfo> chapter = currentChapterInfo();
        std::optional<std::string> stored = currentContent();
        if (m_chapterId && (!stored || stored->empty())) {
            if (ChapterDownloading* downloads = ChapterDownloading::shared()) {
                downloads->chapterContent(
                    chapter,
                    [this](const foundation::Value&) {
                        foundation::NotificationCenter::defaultCenter().post(
                            kContentDownloadSuccessNotification, nullptr, foundation::Value());
                        m_contentStr = transferContentFormat(currentContent());
                    },
                    nullptr);
            }
        }
        return transferContentFormat(stored);
    }
    if (m_contentStr)
        return m_contentStr;
    if (!m_txtBookStr && !loadTxtBookStr())
        return std::nullopt;
    m_contentStr = getChapterContentWithPage(m_txtMarkId, m_txtBookStr);
    return m_contentStr;
}

bool ChapterManager::loadTxtBookStr()
{
    if (!m_txtBookName)
        return false;
    auto path = DUVOWorkingFolderManager::defaultManager().bookPathWithBookName(*m_txtBookName);
    if (path.empty())
        return false;
    m_txtBookStr = transferContentFormat(stringEncodingWithContentsOfFile(path.string()));
    return true;
}

std::optional<std::string> ChapterManager::currentContent()
{
    auto& books = RCBookManager::defaultManager();
    if (m_bookType == PrintedBook && !m_hasChapters)
        return m_bookId ? books.getNoChaptersTushuBookTextWithBookID(*m_bookId) : std::nullopt;
    if (m_chapterId && m_bookId && books.isExistBookTextWithBookID(*m_bookId, *m_chapterId))
        return books.getBookTextWithBookID(*m_bookId, *m_chapterId);
    return std::nullopt;
}

std::u16string ChapterManager::transferContentFormat(const std::optional<std::string>& text)
{
    using foundation::Regex;
    if (m_bookType == LocalText)
        return normaliseLocalText(text.value_or(std::string()));
    if (m_bookType != OnlineNovel && m_bookType != PrintedBook)
        return {};
    std::string title = currentChapterName().value_or(std::string());
    if (!text)
        return foundation::Unicode::toUtf16(title + "\n");
    std::string body
        = Regex::replaceAll(*text, "(</p>*$)|\xEF\xBC\x88(</P>*$)\xEF\xBC\x89", "", Regex::CaseInsensitive);
    body = Regex::replaceAll(body, "(\\r)|(\\n)|(<p>)|(<P>)", "", Regex::CaseInsensitive);
    replaceAllPlain(body, "</p>", "\n");
    replaceAllPlain(body, "</P>", "\n");
    body = Regex::replaceAll(body, "(?:\\n\\s*)", "\n\t", Regex::CaseInsensitive);
    body = Regex::replaceAll(body, "(?:^\\s*)", "\t", Regex::CaseInsensitive);
    return foundation::Unicode::toUtf16(title + "\n" + body);
}

std::string ChapterManager::stringEncodingWithContentsOfFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return kUndecodableText;
    std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(file.tellg(), 0)), '\0');
    file.seekg(0);
    if (!file.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        return kUndecodableText;
    if (isValidUtf8(bytes)) {
        if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
            bytes.erase(0, 3);
        return bytes;
    }
    foundation::TextDecodeResult gb = foundation::Gb18030::decode(bytes);
    if (gb.ok())
        return std::move(gb.text);
    if (auto utf16 = decodeUtf16(bytes))
        return std::move(*utf16);
    return kUndecodableText;
}

// ---- Chapters ----

std::int64_t ChapterManager::currentChapterIndex()
{
    auto chapters = allChapters();
    std::int64_t index = 0;
    for (const auto& chapter : chapters) {
        if (m_chapterId && recordString(chapter, "chapterID") == m_chapterId)
            return index;
        ++index;
    }
    return static_cast<std::int64_t>(chapters.size());
}

unsigned ChapterManager::chaperStateWithIndex(std::int64_t index)
{
    std::int64_t count = allChaptersCount();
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
    if (index >= count - 1)
        index = count - 1;
    else if (index < 1)
        index = 0;
    setChapterId(recordString(chapters[static_cast<std::size_t>(index)], "chapterID"));
}

unsigned ChapterManager::nextChapter()
{
    std::int64_t index = currentChapterIndex() + 1;
    changeCurrentChapterIDWithIndex(index);
    return chaperStateWithIndex(index);
}

unsigned ChapterManager::preChapter()
{
    std::int64_t index = currentChapterIndex() - 1;
    changeCurrentChapterIDWithIndex(index);
    return chaperStateWithIndex(index);
}

std::shared_ptr<ChapterInfo> ChapterManager::nextChapterInfo()
{
    auto chapters = allChapters();
    std::int64_t index = currentChapterIndex() + 1;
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
    return static_cast<float>(currentChapterIndex()) / static_cast<float>(count - 1);
}

std::int64_t ChapterManager::chapterIndexForFraction(float fraction)
{
    std::int64_t count = allChaptersCount();
    if (count <= 0 || !std::isfinite(fraction))
        return -1;
    float scaled = static_cast<float>(count - 1) * fraction;
    auto index = static_cast<std::int64_t>(std::trunc(scaled));
    return index >= 0 && index < count ? index : -1;
}

std::optional<std::string> ChapterManager::chapterName(float fraction)
{
    std::int64_t index = chapterIndexForFraction(fraction);
    if (index < 0)
        return std::nullopt;
    auto chapters = allChapters();
    if (index >= static_cast<std::int64_t>(chapters.size()))
        return std::nullopt;
    return recordString(chapters[static_cast<std::size_t>(index)], "chapterTitle");
}

void ChapterManager::updateChapterID(float fraction)
{
    std::int64_t index = chapterIndexForFraction(fraction);
    auto chapters = allChapters();
    if (index < 0 || index >= static_cast<std::int64_t>(chapters.size()))
        return;
    setChapterId(recordString(chapters[static_cast<std::size_t>(index)], "chapterID"));
}

// ---- Slices ----

std::int64_t ChapterManager::splitTxtContent()
{
    if (!m_txtBookStr && !loadTxtBookStr())
        return 0;
    float slices = static_cast<float>(m_txtBookStr->size()) / static_cast<float>(kSliceLength);
    return static_cast<std::int64_t>(std::ceil(slices));
}

std::optional<std::u16string> ChapterManager::getChapterContentWithPage(
    std::int64_t slice, const std::optional<std::u16string>& text)
{
    if (!text || slice < 0)
        return std::nullopt;
    auto length = static_cast<std::int64_t>(text->size());
    std::int64_t start = slice * kSliceLength;
    if (length - start > 0 && length - start < kSliceLength)
        return text->substr(static_cast<std::size_t>(start));
    if (length >= start + kSliceLength)
        return text->substr(static_cast<std::size_t>(start), static_cast<std::size_t>(kSliceLength));
    return std::nullopt;
}

unsigned ChapterManager::nextTxtMark()
{
    if (static_cast<std::int64_t>(m_txtMarkId) >= splitTxtContent() - 1)
        return EndReached;
    ++m_txtMarkId;
    m_contentStr.reset();
    return Moved;
}

unsigned ChapterManager::preTxtMark()
{
    if (m_txtMarkId == 0)
        return StartReached;
    --m_txtMarkId;
    m_contentStr.reset();
    return Moved;
}

std::int64_t ChapterManager::txtContentLenght()
{
    if (!m_txtBookStr && !loadTxtBookStr())
        return 0;
    return static_cast<std::int64_t>(m_txtBookStr->size());
}

// ---- Reading position ----

std::int64_t ChapterManager::readingOffset()
{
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
        RCBookInfoManager::updateBookReadingLocation(
            static_cast<std::uint64_t>(std::max<std::int64_t>(offset, 0)), *m_txtBookName);
        RCBookInfoManager::updateBookOpenTimeWithBookName(*m_txtBookName);
        return;
    }
    if (!m_bookId)
        return;
    RCChapterInfoManager::updateReadingTimeByBookId(m_bookId, m_chapterId, offset);
    RCBookInfoManager::updateBookOpenTimeWithBookID(*m_bookId);
}

// ---- Facts of the open book ----

std::optional<std::string> ChapterManager::currentChapterName()
{
    if (auto chapter = currentChapterInfo())
        return chapter->stringValue("chapterTitle");
    return m_bookEnterType == 1 ? bookStoreChapterName : std::nullopt;
}

std::optional<std::string> ChapterManager::currentBookName()
{
    if (m_bookEnterType == 0)
        return recordString(openBook(), "bookName");
    return m_bookEnterType == 1 ? bookStoreBookName : std::nullopt;
}

std::optional<std::string> ChapterManager::currentBookAuthor()
{
    if (m_bookEnterType == 0)
        return recordString(openBook(), "bookAuthor");
    return m_bookEnterType == 1 ? bookStoreBookAuthor : std::nullopt;
}

std::string ChapterManager::coverImageBaseAddress()
{
    std::string service = foundation::Settings::shared().string(foundation::Settings::kBookServiceBaseURL);
    if (service.empty() || service.back() != '/')
        service += '/';
    return foundation::Settings::shared().string(kCoverImageBaseSetting, service + kCoverImagePath);
}

std::optional<std::string> ChapterManager::currentBookImageUrl()
{
    if (m_bookEnterType == 1)
        return bookStoreBookImageUrl;
    if (m_bookEnterType != 0)
        return std::nullopt;
    auto link = recordString(openBook(), "image_link");
    if (!link || link->rfind("http", 0) == 0)
        return link;
    return coverImageBaseAddress() + *link;
}

std::optional<std::string> ChapterManager::currentBookURLID()
{
    if (m_bookEnterType == 0)
        return recordString(openBook(), "url_id");
    return m_bookEnterType == 1 ? bookStoreBookURlID : std::nullopt;
}
