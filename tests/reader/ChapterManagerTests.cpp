/*
 * Exercises the reader's chapter engine through its shared instance: shaping raw text for display,
 * cutting local text into slices, moving through a catalogue, and asking for downloads and
 * handling the replies. A recording download service keeps the callbacks it is given, so a test
 * decides when a reply arrives and whether it comes at all. Tests that look at requests register a
 * new recorder before setting the book id, because setting the id can already ask for a catalogue.
 * Store writes are followed by a wait for the writers where the stored value is read back.
 */
#include "bookdata/ChapterInfo.h"
#include "bookdata/CurrentBookContext.h"
#include "bookdata/RCBookInfoManager.h"
#include "bookdata/RCBookManager.h"
#include "bookdata/RCChapterInfoManager.h"
#include "platform/foundation/Gb18030.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Unicode.h"
#include "reader/ChapterDownloading.h"
#include "reader/ChapterManager.h"
#include "reader/ChapterTextFormat.h"
#include "reader/PaginateManager.h"
#include "tests/bookdata/BookStoreTest.h"

#include <cmath>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Records what the engine asks of the download manager; answers when told.
class RecordingDownloads : public ChapterDownloading {
public:
    std::vector<std::string> catalogues;
    std::vector<std::shared_ptr<ChapterInfo>> chapters;
    // One slot per kind of request: a later request replaces the earlier callback. A test that
    // wants to answer an older request must copy its callback before the next one is made.
    Handler pendingContent;
    Fail pendingContentFailure;

    Handler pendingCatalogue;
    Handler pendingBookInfo;

    // The failure callback is dropped, so a catalogue request can be answered with success or left
    // open, but not refused.
    void downloadBookCatalog(const std::string& bookId, Handler hander, Fail, bool) override
    {
        catalogues.push_back(bookId);
        pendingCatalogue = std::move(hander);
    }
    // Keeps both callbacks, so a test can either deliver the chapter or refuse it. The record is
    // stored exactly as passed, which lets tests check which chapter was asked for.
    void chapterContent(const std::shared_ptr<ChapterInfo>& chapter, Handler hander, Fail fail) override
    {
        chapters.push_back(chapter);
        pendingContent = std::move(hander);
        pendingContentFailure = std::move(fail);
    }
    void getBookInfo(const std::string&, Handler handler, Fail) override
    {
        pendingBookInfo = std::move(handler);
    }
};

class ChapterManagerTest : public BookStoreTest {
protected:
    // The instance is shared by the whole process, so whatever one test leaves in it would be seen
    // by the next. That is why the state is reset both before and after each test.
    ChapterManager& manager = ChapterManager::shareChapterManager();
    // Registered for the whole test and unregistered before it ends, so no
    // reply reaches an object that is gone.
    std::unique_ptr<RecordingDownloads> m_downloads = std::make_unique<RecordingDownloads>();
    RecordingDownloads& downloads() { return *m_downloads; }
    // Registers an empty recorder; the one created with the fixture is not registered until this
    // runs. The previous recorder is destroyed with its lists and callbacks, so a reference taken
    // from downloads() before this call must not be used after it.
    void freshDownloads()
    {
        m_downloads = std::make_unique<RecordingDownloads>();
        ChapterDownloading::setShared(m_downloads.get());
    }

    void SetUp() override
    {
        BookStoreTest::SetUp();
        reset();
    }
    // The book is closed while the recorder is still alive, then the recorder is unregistered, and
    // the base fixture is taken down last.
    void TearDown() override
    {
        reset();
        ChapterDownloading::setShared(nullptr);
        BookStoreTest::TearDown();
    }
    // Also called between the cases of a table, so that one case's book type, chapter flag or
    // store title doesn't leak into the next.
    void reset()
    {
        manager.closeBook();
        manager.setBookType(ChapterManager::OnlineNovel);
        manager.setBookEnterType(ChapterManager::Bookshelf);
        manager.setHasChapters(true);
        manager.bookStoreChapterName.reset();
        manager.bookStoreBookImageUrl.reset();
    }

    void writeFile(const fs::path& path, std::string_view bytes)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // Ids count from 0 and titles from 1: with a count of 3 the records are c0 to c2, titled 第1章
    // to 第3章. The wait at the end makes them readable by the time this returns.
    void makeCatalogue(const std::string& bookId, int count)
    {
        foundation::Value catalogue = foundation::Value::array();
        for (int i = 0; i < count; ++i)
            catalogue.push_back(
                { { "id", "c" + std::to_string(i) }, { "title", "第" + std::to_string(i + 1) + "章" } });
        RCChapterInfoManager::createChapterInfoWithCatalogs(catalogue, 0, bookId);
        waitForWriters();
    }

    // The file is on disk before its name is handed over, so the engine can read it from the
    // moment it knows the name.
    void openLocalText(const std::string& name, std::string_view bytes)
    {
        writeFile(documents() / "WiFiBook" / name, bytes);
        manager.setBookType(ChapterManager::LocalText);
        manager.setTxtBookName(name);
    }
};

TEST_F(ChapterManagerTest, normalisesChapterAndLocalTexts)
{
    struct Case {
        BookType type;
        std::optional<std::string> title;
        std::optional<std::string> raw;
        std::u16string expected;
    };
    // Chapter text is the title line followed by one "\n\t" before each paragraph; local text has
    // no title and starts with a tab. A run of line breaks and the indentation after it shrink to
    // a single "\n\t", while spaces at the end of a line stay. So "\n\n x \r\r\n  y\n" loses its
    // leading blanks, keeps the space after x, and its last line break still opens an empty
    // paragraph. A type outside the known ones gives an empty string.
    const Case cases[] = {
        { BookType::OnlineNovel, "T", "<p>One</p><p>Two</p>", u"T\n\tOne\n\tTwo" },
        { BookType::PrintedBook, "T", "<P>One</P>\r\n<P>  Two</P>", u"T\n\tOne\n\tTwo" },
        { BookType::OnlineNovel, "T", std::nullopt, u"T\n" },
        { BookType::OnlineNovel, std::nullopt, std::nullopt, u"\n" },
        { BookType::OnlineNovel, std::nullopt, "One", u"\n\tOne" },
        { BookType::LocalText, std::nullopt, "a\r\n\r\nb", u"\ta\n\tb" },
        { BookType::LocalText, std::nullopt, "  ", u"\t" },
        { BookType::LocalText, std::nullopt, "\n\n x \r\r\n  y\n", u"\tx \n\ty\n\t" },
        { BookType::LocalText, std::nullopt, "第一段\u3000\n\u3000\u3000第二段",
            u"\t第一段\u3000\n\t第二段" },
        { BookType::LocalText, std::nullopt, "𠀀\n b", u"\t𠀀\n\tb" },
        { static_cast<BookType>(7), "T", "text", u"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw.value_or("(none)"));
        manager.setBookType(c.type);
        // For a book entered from the store the title comes from bookStoreChapterName, so the
        // cases need no catalogue and can also leave the title out.
        manager.setBookEnterType(ChapterManager::BookStore);
        manager.bookStoreChapterName = c.title;
        EXPECT_EQ(manager.transferContentFormat(c.raw), c.expected);
    }
}

TEST_F(ChapterManagerTest, localTextEncodingIsDetectedInOrder)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    // UTF-8 is tried first, then GB18030, then UTF-16. The byte FF that starts the little-endian
    // case is valid in neither of the first two, so that text gets as far as UTF-16. The lone
    // surrogate is D800 followed by 0041, a high half without its low half. Strings with a zero
    // byte need the explicit length, or they would end at it.
    const Case cases[] = {
        { "gb18030", foundation::Gb18030::encode("中文小说"), "中文小说" },
        // Also valid GB18030, but UTF-8 is tried first.
        { "utf8", "中文", "中文" },
        { "utf8ByteOrderMarkIsDropped", "\xEF\xBB\xBF中文", "中文" },
        { "utf16", std::string("\xFF\xFE\x2D\x4E\x87\x65", 6), "中文" },
        { "utf16BigEndianByteOrderMark", std::string("\xFE\xFF\x4E\x2D\x65\x87", 6), "中文" },
        // Overlong UTF-8 and a lone GB18030 lead byte: neither decodes, and
        // an odd length is no UTF-16.
        { "undecodable", "\xC0\xAF\x81", "  " },
        { "lone surrogate", std::string("\xFF\xFE\x00\xD8\x41\x00", 6), "  " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(home() / c.name, c.bytes);
        EXPECT_EQ(
            ChapterTextFormat::stringEncodingWithContentsOfFile((home() / c.name).string()), c.expected);
    }
    // A missing file gives the same two spaces as one that can't be decoded, so callers can't tell
    // the two apart by the result.
    EXPECT_EQ(ChapterTextFormat::stringEncodingWithContentsOfFile((home() / "missing").string()), "  ");
}

TEST_F(ChapterManagerTest, localTextIsReadInSlices)
{
    // The tab put in front makes 45,000 normalised units.
    openLocalText("long.txt", std::string(44999, 'a'));
    EXPECT_EQ(manager.txtContentLenght(), 45000);
    // A slice holds 20,000 units and the count rounds up: 45,000 units make two full slices and
    // one of 5,000.
    EXPECT_EQ(manager.splitTxtContent(), 3);
    const std::size_t sizes[] = { 20000, 20000, 5000 };
    for (std::uint32_t slice = 0; slice < 3; ++slice) {
        manager.setTxtMarkId(slice);
        auto content = manager.readChapterContent();
        ASSERT_TRUE(content);
        EXPECT_EQ(content->size(), sizes[slice]);
    }
    // The loop left the mark on slice 2, the last one. Moving on from there reports the end and
    // leaves the mark where it is.
    EXPECT_EQ(manager.nextTxtMark(), ChapterManager::EndReached);
    EXPECT_EQ(manager.txtMarkId(), 2u);
    // A mark one past the last slice is accepted: reading there gives nothing, and stepping back
    // still works.
    manager.setTxtMarkId(3);
    EXPECT_EQ(manager.readChapterContent(), std::nullopt);
    EXPECT_EQ(manager.preTxtMark(), ChapterManager::Moved);
    manager.setTxtMarkId(0);
    EXPECT_EQ(manager.preTxtMark(), ChapterManager::StartReached);

    // With the tab this is exactly 40,000 units, so the count must be 2, with no empty third slice
    // behind it.
    openLocalText("exact.txt", std::string(39999, 'b'));
    EXPECT_EQ(manager.splitTxtContent(), 2);
    manager.setTxtMarkId(2);
    EXPECT_EQ(manager.readChapterContent(), std::nullopt);
}

TEST_F(ChapterManagerTest, sliceCountOfALargeFileReachesItsEnd)
{
    // With the tab put in front, 20,000,001 units: the last slice holds one.
    openLocalText("large.txt", std::string(20000000, 'a'));
    ASSERT_EQ(manager.txtContentLenght(), 20000001);
    EXPECT_EQ(manager.splitTxtContent(), 1001);
    // Index 999 is the last full slice, so there is exactly one more move, to index 1000 with its
    // single unit.
    manager.setTxtMarkId(999);
    EXPECT_EQ(manager.nextTxtMark(), ChapterManager::Moved);
    EXPECT_EQ(manager.txtMarkId(), 1000u);
    EXPECT_EQ(manager.readChapterContent(), u"a");
    EXPECT_EQ(manager.nextTxtMark(), ChapterManager::EndReached);
}

TEST_F(ChapterManagerTest, unsafeLocalFileNameReadsNothing)
{
    // This file really exists one level above the folder of local books, so "../secret.txt" would
    // find it if the name were simply joined to the path. A name has to be a single path
    // component.
    writeFile(documents() / "secret.txt", "secret");
    for (const char* name : { "", "..", "../secret.txt", "a/b" }) {
        manager.setBookType(ChapterManager::LocalText);
        manager.setTxtBookName(std::string(name));
        EXPECT_EQ(manager.readChapterContent(), std::nullopt) << name;
        EXPECT_EQ(manager.splitTxtContent(), 0);
        EXPECT_EQ(manager.txtContentLenght(), 0);
    }
}

TEST_F(ChapterManagerTest, chapterMovesFollowTheCatalogue)
{
    makeCatalogue("7", 10);
    manager.setBookId("7");
    // Setting the id of a book whose catalogue is stored, and which has no reading chapter yet,
    // opens it at the first chapter.
    EXPECT_EQ(manager.chapterId(), "c0");
    EXPECT_EQ(manager.currentChapterIndex(), 0);
    using State = ChapterManager::ChapterState;
    // The state compares the index with exact limits and doesn't clamp it. With ten chapters, 10
    // is PastLast because it equals the count, but 11 matches no limit and comes out as Middle.
    const std::pair<std::int64_t, State> states[] = { { -1, State::BeforeFirst }, { 0, State::First },
        { 5, State::Middle }, { 9, State::Last }, { 10, State::PastLast }, { 11, State::Middle } };
    for (auto [index, state] : states)
        EXPECT_EQ(manager.chaperStateWithIndex(index), state) << index;

    // Moves by index are clamped to the catalogue: -5 lands on c0 and, further down, 1000 lands on
    // c9.
    manager.changeCurrentChapterIDWithIndex(-5);
    EXPECT_EQ(manager.chapterId(), "c0");
    // The result describes the index that was asked for, here -1, even though the chapter stays at
    // c0.
    EXPECT_EQ(manager.preChapter(), ChapterManager::BeforeFirst);
    EXPECT_EQ(manager.chapterId(), "c0");
    EXPECT_EQ(manager.nextChapter(), ChapterManager::Middle);
    EXPECT_EQ(manager.chapterId(), "c1");
    // Looks one chapter ahead without moving: the current chapter is still c1.
    EXPECT_EQ(manager.nextChapterInfo()->stringValue(ChapterInfo::kChapterID), "c2");
    manager.changeCurrentChapterIDWithIndex(1000);
    EXPECT_EQ(manager.chapterId(), "c9");
    EXPECT_EQ(manager.nextChapterInfo(), nullptr);
    EXPECT_EQ(manager.nextChapter(), ChapterManager::PastLast);
    EXPECT_EQ(manager.chapterId(), "c9");
    EXPECT_FLOAT_EQ(manager.currentChapterPercentag(), 1.0f);

    EXPECT_EQ(manager.chapterName(1.0f), "第10章");
    // Half of ten chapters is the fifth, index 4, and updateChapterID below picks the same one as
    // chapterName.
    EXPECT_EQ(manager.chapterName(0.5f), "第5章");
    manager.updateChapterID(0.5f);
    EXPECT_EQ(manager.chapterId(), "c4");
    EXPECT_EQ(manager.currentChapterName(), "第5章");

    // A chapter id the catalogue does not hold counts as past the end.
    manager.setChapterId("gone");
    EXPECT_EQ(manager.currentChapterIndex(), 10);
    // The unknown id counts as index 10, so the next index is 11, which the table above calls
    // Middle. The move itself is still clamped and ends on the last chapter.
    EXPECT_EQ(manager.nextChapter(), ChapterManager::Middle);
    EXPECT_EQ(manager.chapterId(), "c9");
}

TEST_F(ChapterManagerTest, tinyAndEmptyCataloguesStayInRange)
{
    makeCatalogue("1", 1);
    manager.setBookId("1");
    // The only chapter is both first and last, and Last takes precedence. Code that waits for
    // First to detect the start won't see it in such a book.
    EXPECT_EQ(manager.chaperStateWithIndex(0), ChapterManager::Last);
    EXPECT_EQ(manager.nextChapter(), ChapterManager::PastLast);
    EXPECT_EQ(manager.preChapter(), ChapterManager::BeforeFirst);
    EXPECT_EQ(manager.chapterId(), "c0");
    // With a single chapter there is no distance to measure, so the share read is 0, not 1.
    EXPECT_EQ(manager.currentChapterPercentag(), 0.0f);
    EXPECT_EQ(manager.chapterName(0.7f), "第1章");

    manager.setBookId("none");
    manager.setChapterId("x");
    EXPECT_EQ(manager.currentChapterIndex(), 0);
    // Without a catalogue there is no chapter to clamp to, so none of these four calls may change
    // the id.
    manager.nextChapter();
    manager.preChapter();
    manager.changeCurrentChapterIDWithIndex(3);
    manager.updateChapterID(0.5f);
    EXPECT_EQ(manager.chapterId(), "x");
    EXPECT_EQ(manager.chapterName(0.5f), std::nullopt);
    EXPECT_EQ(manager.nextChapterInfo(), nullptr);
    // An empty catalogue must not lead to zero divided by zero, which would give a NaN.
    EXPECT_FALSE(std::isnan(manager.currentChapterPercentag()));
}

TEST_F(ChapterManagerTest, chapterTextComesFromItsFileOrADownload)
{
    makeCatalogue("7", 3);
    freshDownloads();
    auto& downloads = this->downloads();
    manager.setBookId("7");
    ASSERT_TRUE(RCBookManager::defaultManager().writeBookTextWithBookID("7", "c0", "<p>正文</p>"));
    EXPECT_EQ(manager.readChapterContent(), u"第1章\n\t正文");
    // A chapter found on disk must not cause a request.
    EXPECT_TRUE(downloads.chapters.empty());

    // A missing file starts a download and answers the title line at once.
    manager.setChapterId("c1");
    EXPECT_EQ(manager.readChapterContent(), u"第2章\n");
    ASSERT_EQ(downloads.chapters.size(), 1u);
    EXPECT_EQ(downloads.chapters[0]->stringValue(ChapterInfo::kChapterID), "c1");
    int posted = 0;
    auto observation = foundation::NotificationCenter::defaultCenter().addObserver(
        ChapterManager::kContentDownloadSuccessNotification, nullptr,
        [&](const foundation::Notification&) { ++posted; });
    // The file is written before the reply is delivered, because the text shown is read from the
    // file; the reply passed here is an empty value.
    ASSERT_TRUE(RCBookManager::defaultManager().writeBookTextWithBookID("7", "c1", "下载的"));
    downloads.pendingContent(foundation::Value());
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(manager.readChapterContent(), u"第2章\n\t下载的");
}

TEST_F(ChapterManagerTest, bookWithoutReadingChapterDownloadsItsCatalogue)
{
    freshDownloads();
    auto& downloads = this->downloads();
    manager.setBookId("55");
    // No catalogue is stored for this book, so setting its id is enough to ask for one, exactly
    // once.
    EXPECT_EQ(downloads.catalogues, std::vector<std::string> { "55" });
    // The book id and, below, the book type are also passed on to CurrentBookContext, which has to
    // follow each change.
    EXPECT_EQ(CurrentBookContext::bookId(), "55");
    manager.setBookType(ChapterManager::PrintedBook);
    EXPECT_EQ(CurrentBookContext::bookType(), static_cast<long>(BookType::PrintedBook));
}

TEST_F(ChapterManagerTest, downloadedCatalogueChoosesTheChapterAndAnnouncesIt)
{
    struct Case {
        const char* name;
        BookType type;
        bool bookInfoArrives;
        foundation::Value reply;
        bool announced;
        bool hasChapters;
    };
    // A novel is announced as soon as its catalogue arrives, a printed book only after its
    // information has arrived too. has_chapter may be a string or a number, and zero in either
    // form clears the flag. 1e300 fits no integer, so it is treated as absent and the flag keeps
    // its starting value, true.
    const Case cases[] = {
        { "novel", ChapterManager::OnlineNovel, false, {}, true, true },
        { "printed book sold whole", ChapterManager::PrintedBook, true,
            { { "data", { { "has_chapter", "0" } } } }, true, false },
        { "printed book with chapters", ChapterManager::PrintedBook, true,
            { { "data", { { "has_chapter", 1 } } } }, true, true },
        { "has_chapter out of range counts as no number", ChapterManager::PrintedBook, true,
            { { "data", { { "has_chapter", 1e300 } } } }, true, true },
        { "printed book whose information fails", ChapterManager::PrintedBook, false, {}, false, true },
    };
    int book = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // Each case gets an id of its own, starting at 61, so that it doesn't find the catalogue
        // stored by the case before.
        const std::string bookId = std::to_string(++book);
        freshDownloads();
        auto& downloads = this->downloads();
        int announced = 0;
        auto observation = foundation::NotificationCenter::defaultCenter().addObserver(
            ChapterManager::kChaptersDownloadSuccessNotification, nullptr,
            [&](const foundation::Notification&) { ++announced; });
        manager.setBookType(c.type);
        manager.setBookId(bookId);
        ASSERT_EQ(downloads.catalogues, std::vector<std::string> { bookId });
        EXPECT_EQ(manager.chapterId(), std::nullopt);
        // The records are stored before the reply is delivered, since the handler chooses the
        // first chapter from the stored catalogue.
        makeCatalogue(bookId, 3);
        downloads.pendingCatalogue(foundation::Value());
        if (c.type == ChapterManager::PrintedBook) {
            // The catalogue reply of a printed book leads to a second request, for the book's
            // information. The chapter and the announcement wait for that answer.
            ASSERT_TRUE(downloads.pendingBookInfo);
            if (c.bookInfoArrives)
                downloads.pendingBookInfo(c.reply);
        }
        EXPECT_EQ(announced, c.announced ? 1 : 0);
        // The chapter is chosen together with the announcement: when the information never comes,
        // the id stays unset as well.
        EXPECT_EQ(manager.chapterId(), c.announced ? std::optional<std::string>("c0") : std::nullopt);
        EXPECT_EQ(manager.hasChapters(), c.hasChapters);
    }
}

TEST_F(ChapterManagerTest, readingPositionsAreStoredAndReadBack)
{
    makeCatalogue("7", 2);
    manager.setBookId("7");
    manager.persistentOffset(123);
    waitForWriters();
    EXPECT_EQ(manager.readingOffset(), 123);

    // The book's record is created before a position is stored for it. The text file itself isn't
    // needed for this.
    RCBookInfoManager::createWifiTranformTxtBookWithBookName(std::string("book.txt"));
    waitForWriters();
    manager.setBookType(ChapterManager::LocalText);
    manager.setTxtBookName(std::string("book.txt"));
    // A new record starts at 0, so the 123 stored for the online book doesn't carry over.
    EXPECT_EQ(manager.readingOffset(), 0);
    // Positions count from the start of the whole text, not of a slice, and can therefore exceed
    // 20,000.
    manager.persistentOffset(41500);
    waitForWriters();
    EXPECT_EQ(manager.readingOffset(), 41500);
}

// A pair across the 20,000th unit: slice 1 starts one unit early, and the
// positions pages store and the slice found for a stored position follow it.
TEST_F(ChapterManagerTest, slicePositionsFollowACutMovedBeforeAPair)
{
    RCBookInfoManager::createWifiTranformTxtBookWithBookName(std::string("pair.txt"));
    waitForWriters();
    // The tab is unit 0 and the letters are units 1 to 19,998, so the pair takes units 19,999 and
    // 20,000. A cut at 20,000 would split it and moves back to 19,999. The next slice starts
    // 20,000 units after that, at 39,999, and not at 40,000.
    openLocalText("pair.txt", std::string(19998, 'a') + "𠀀" + std::string(25000, 'b'));
    EXPECT_EQ(manager.splitTxtContent(), 3);
    EXPECT_EQ(manager.txtSliceStart(1), 19999);
    EXPECT_EQ(manager.txtSliceStart(2), 39999);
    // Unit 19,998 is the last of the shortened first slice. Plain division by 20,000 would also
    // put 19,999 there, although slice 1 already starts with it.
    EXPECT_EQ(manager.txtSliceOfOffset(19998), 0u);
    EXPECT_EQ(manager.txtSliceOfOffset(19999), 1u);
    EXPECT_EQ(manager.txtSliceOfOffset(39999), 2u);
    EXPECT_EQ(manager.txtSliceOfOffset(45000), 2u) << "past the end: in whole 20,000-unit slices";
    manager.setTxtMarkId(1);
    auto slice = manager.readChapterContent();
    ASSERT_TRUE(slice);
    EXPECT_EQ(slice->substr(0, 2), u"𠀀");
    PaginateManager& pages = PaginateManager::sharePaginateManager();
    // Pages are built from the slice the mark points at. Fetching page 0 stores its position,
    // which is the slice's start plus 0, so 19,999 shows that the moved cut is used here too.
    pages.paginate();
    pages.stringOfPage(0);
    waitForWriters();
    EXPECT_EQ(manager.readingOffset(), 19999);
}

TEST_F(ChapterManagerTest, coverLinksAreMadeAbsolute)
{
    RCBookInfoManager::createBookInfoWithParams({ { "id", "8" }, { "image_link", "x/y.jpg" } });
    RCBookInfoManager::createBookInfoWithParams(
        { { "id", "9" }, { "image_link", "https://img.example/c.jpg" } });
    waitForWriters();
    manager.setBookId("8");
    auto relative = manager.currentBookImageUrl();
    ASSERT_TRUE(relative);
    // A relative link is appended to the base address, while a link that is already absolute, as
    // for book 9 below, is returned as it is.
    EXPECT_EQ(*relative, ChapterManager::coverImageBaseAddress() + "x/y.jpg");
    EXPECT_NE(relative->find("/bookimg/public/x/y.jpg"), std::string::npos);
    manager.setBookId("9");
    EXPECT_EQ(manager.currentBookImageUrl(), "https://img.example/c.jpg");
    // For a book entered from the store the address set by the store page wins over the stored
    // one, and it is returned unchanged even when it is relative.
    manager.setBookEnterType(ChapterManager::BookStore);
    manager.bookStoreBookImageUrl = "x/z.jpg";
    EXPECT_EQ(manager.currentBookImageUrl(), "x/z.jpg");
}

TEST_F(ChapterManagerTest, pageTurnsReadTheChapterFileOnce)
{
    makeCatalogue("7", 2);
    manager.setBookId("7");
    ASSERT_TRUE(RCBookManager::defaultManager().writeBookTextWithBookID("7", "c0", "<p>一</p>"));
    EXPECT_EQ(manager.readChapterContent(), u"第1章\n\t一");

    // The file's bytes change behind the cache's back, with its size and
    // time kept: an answer from the cache still shows the text read first.
    const fs::path file = documents() / "Book" / "7" / "c0.txt";
    const auto written = fs::last_write_time(file);
    // 一 and 二 both take two bytes in GB18030, so the new text is exactly as long as the old.
    std::string bytes = foundation::Gb18030::encode("<p>二</p>");
    // Opening for both reading and writing keeps the file's contents, where opening for writing
    // alone would empty it first. The temporary stream closes at the end of this statement.
    std::fstream(file, std::ios::in | std::ios::out | std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Has to come after the stream has closed, because writing out its bytes would change the time
    // again.
    fs::last_write_time(file, written);
    for (int read = 0; read < 3; ++read)
        EXPECT_EQ(manager.readChapterContent(), u"第1章\n\t一");

    // A chapter written again is read again.
    ASSERT_TRUE(RCBookManager::defaultManager().writeBookTextWithBookID("7", "c0", "<p>三</p>"));
    // The new text has the same length as the old, so a cache entry checked by size alone would
    // wrongly still count as current.
    EXPECT_EQ(manager.readChapterContent(), u"第1章\n\t三");
    // Each chapter has its own entry.
    ASSERT_TRUE(RCBookManager::defaultManager().writeBookTextWithBookID("7", "c1", "<p>四</p>"));
    manager.setChapterId("c1");
    EXPECT_EQ(manager.readChapterContent(), u"第2章\n\t四");
    // Going back to the first chapter must give its own latest text, not that of the chapter read
    // in between.
    manager.setChapterId("c0");
    EXPECT_EQ(manager.readChapterContent(), u"第1章\n\t三");
}

TEST_F(ChapterManagerTest, missingChapterStartsOneDownload)
{
    makeCatalogue("7", 2);
    freshDownloads();
    manager.setBookId("7");
    for (int read = 0; read < 5; ++read)
        EXPECT_EQ(manager.readChapterContent(), u"第1章\n");
    // From the first read until a reply comes, the chapter counts as asked for, and the other four
    // reads only return the title line.
    EXPECT_EQ(downloads().chapters.size(), 1u);

    // A failed download may be asked for again by a later read.
    downloads().pendingContentFailure("网络错误", foundation::Value());
    manager.readChapterContent();
    manager.readChapterContent();
    // The failure clears that state, so the first of the two reads asks again and the second finds
    // the new request pending: 1 + 1 = 2.
    EXPECT_EQ(downloads().chapters.size(), 2u);

    // A delivery that still left no file starts no further download.
    int posted = 0;
    auto observation = foundation::NotificationCenter::defaultCenter().addObserver(
        ChapterManager::kContentDownloadSuccessNotification, nullptr,
        [&](const foundation::Notification&) { manager.readChapterContent(), ++posted; });
    // The observer reads the chapter during the announcement, as a screen would. If that read
    // started a download, each delivery without a file would cause the next one, without end.
    downloads().pendingContent(foundation::Value());
    EXPECT_EQ(posted, 1);
    manager.readChapterContent();
    EXPECT_EQ(downloads().chapters.size(), 2u);
}

// A store page sets the chapter before the book's catalogue is stored. The
// chapter used to be marked as asked for with no record behind it, and
// nothing asked again once the catalogue arrived: the page spun for ever.
TEST_F(ChapterManagerTest, chapterMarkedAskedForBeforeItsCatalogueWasNeverAskedForAgain)
{
    freshDownloads();
    manager.setBookId("90");
    ASSERT_EQ(downloads().catalogues, std::vector<std::string> { "90" });
    manager.setChapterId("c1");
    // Without a record there is no title either, so only the line break that ends the title line
    // is left.
    EXPECT_EQ(manager.readChapterContent(), u"\n");
    EXPECT_TRUE(downloads().chapters.empty()) << "nothing to ask for without a record";

    makeCatalogue("90", 3);
    // The reply fills in the first chapter only when none is set; here the id chosen earlier must
    // survive.
    downloads().pendingCatalogue(foundation::Value());
    EXPECT_EQ(manager.chapterId(), "c1") << "the page's chapter stays";
    manager.readChapterContent();
    ASSERT_EQ(downloads().chapters.size(), 1u);
    // The record is checked for null before it is used: a request made without a record would show
    // up here.
    ASSERT_TRUE(downloads().chapters[0]);
    EXPECT_EQ(downloads().chapters[0]->stringValue(ChapterInfo::kChapterID), "c1");

    // Whatever ends the request (here a refusal), the chapter may be asked for again.
    downloads().pendingContentFailure("", foundation::Value());
    manager.readChapterContent();
    EXPECT_EQ(downloads().chapters.size(), 2u);
}

// The arrival names its chapter, so the screen can tell a late reply from
// the chapter it shows.
TEST_F(ChapterManagerTest, arrivedChapterTextNamesItsBookAndChapter)
{
    makeCatalogue("7", 3);
    freshDownloads();
    manager.setBookId("7");
    manager.setChapterId("c2");
    manager.readChapterContent();
    ASSERT_EQ(downloads().chapters.size(), 1u);
    // The reader moves on while the request for c2 is still open, so the current chapter and the
    // requested one differ when the reply comes.
    manager.setChapterId("c0");
    std::vector<foundation::Value> arrived;
    auto observation = foundation::NotificationCenter::defaultCenter().addObserver(
        ChapterManager::kContentDownloadSuccessNotification, nullptr,
        [&](const foundation::Notification& n) { arrived.push_back(n.userInfo); });
    downloads().pendingContent(foundation::Value("text"));
    ASSERT_EQ(arrived.size(), 1u);
    // The ids are those of the request, not of the chapter now open, and the delivered text is not
    // part of the announcement.
    EXPECT_EQ(arrived[0], (foundation::Value { { "bookID", "7" }, { "chapterID", "c2" } }));
}

TEST_F(ChapterManagerTest, lateRepliesForAClosedBookChangeNothing)
{
    freshDownloads();
    int catalogues = 0;
    int contents = 0;
    auto catalogueObservation = foundation::NotificationCenter::defaultCenter().addObserver(
        ChapterManager::kChaptersDownloadSuccessNotification, nullptr,
        [&](const foundation::Notification&) { ++catalogues; });
    auto contentObservation = foundation::NotificationCenter::defaultCenter().addObserver(
        ChapterManager::kContentDownloadSuccessNotification, nullptr,
        [&](const foundation::Notification&) { ++contents; });

    // A printed book's catalogue and information arrive after another book opened.
    manager.setBookType(ChapterManager::PrintedBook);
    manager.setBookId("70");
    // Copied now, because setting the next book id replaces the pending callback.
    auto staleCatalogue = downloads().pendingCatalogue;
    // With the old book's catalogue stored, a handler that didn't compare book ids would have all
    // it needs to go on and ask for the information.
    makeCatalogue("70", 2);
    manager.setBookId("71");
    ASSERT_EQ(downloads().catalogues.size(), 2u);
    staleCatalogue(foundation::Value());
    EXPECT_FALSE(downloads().pendingBookInfo);
    EXPECT_EQ(catalogues, 0);
    EXPECT_EQ(manager.chapterId(), std::nullopt);

    makeCatalogue("71", 1);
    // The catalogue reply for this book is never delivered, so no chapter has been chosen and the
    // test sets one itself.
    manager.setChapterId("c0");
    manager.setBookType(ChapterManager::OnlineNovel);
    manager.readChapterContent();
    ASSERT_EQ(downloads().chapters.size(), 1u);
    auto staleContent = downloads().pendingContent;
    manager.closeBook();
    staleContent(foundation::Value());
    EXPECT_EQ(contents, 0);
    EXPECT_EQ(manager.bookId(), std::nullopt);

    // The information reply of a closed printed book keeps hasChapters.
    manager.setBookType(ChapterManager::PrintedBook);
    manager.setBookId("72");
    makeCatalogue("72", 1);
    downloads().pendingCatalogue(foundation::Value());
    ASSERT_TRUE(downloads().pendingBookInfo);
    auto staleInformation = downloads().pendingBookInfo;
    manager.closeBook();
    // Applied to an open book, this reply would set hasChapters to false. After closing it must
    // neither do that nor announce the catalogue.
    staleInformation({ { "data", { { "has_chapter", 0 } } } });
    EXPECT_TRUE(manager.hasChapters());
    EXPECT_EQ(catalogues, 0);
}

} // namespace
