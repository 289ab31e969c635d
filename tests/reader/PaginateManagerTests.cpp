/*
 * Paginates texts supplied by a fake book and checks the page ranges, the page strings and the
 * reading positions stored back. The paginator is a shared object that pulls its text from the
 * source and its font settings from a callback, so a test changes those, calls paginate, and then
 * queries pages by index. A separate layout of the whole chapter serves as the reference for where
 * pages and lines must break. Because the shared objects outlive a test, the fixture detaches and
 * resets them afterwards.
 */
#include "platform/foundation/Unicode.h"
#include "platform/text/Framesetter.h"
#include "platform/ui/Screen.h"
#include "reader/ChapterManager.h"
#include "reader/DUVOReaderView.h"
#include "reader/PaginateManager.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A current book whose text the test controls, recording the positions stored.
class FakeSource : public PageTextSource {
public:
    std::u16string text;
    BookType type = BookType::OnlineNovel;
    std::optional<std::string> title;
    std::uint32_t mark = 0;
    // Every position handed over for saving, in order; tests clear it to look at a single request.
    std::vector<std::int64_t> stored;
    // Called on every read after the first; may change `text`.
    std::function<void(int reads)> onRead;
    int reads = 0;

    // The hook runs before the text is returned, so the read that triggers it already gets the
    // changed text. The first read leaves it alone; the second calls it with 2.
    std::optional<std::u16string> readChapterContent() override
    {
        if (reads++ > 0 && onRead)
            onRead(reads);
        return text;
    }
    BookType bookType() const override { return type; }
    std::optional<std::string> currentChapterName() override { return title; }
    std::uint32_t txtMarkId() const override { return mark; }
    void persistentOffset(std::int64_t offset) override { stored.push_back(offset); }
};

std::u16string repeated(std::u16string_view piece, int times)
{
    std::u16string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

class PaginateManagerTest : public ::testing::Test {
protected:
    // One object for the whole process, so whatever a test sets on it must be undone in TearDown.
    PaginateManager& pages = PaginateManager::sharePaginateManager();
    FakeSource source;
    ReaderTextSettings settings;

    void SetUp() override
    {
        pages.setSource(&source);
        // The callback copies the member at the moment it is asked, so assigning to settings is
        // enough for the next pagination to use new values.
        pages.setSettingsProvider([this] { return settings; });
        pages.useMainScreen();
    }
    void TearDown() override
    {
        // The source and the settings belong to the fixture, so the manager must let go of both
        // before they are destroyed.
        pages.setSource(nullptr);
        pages.setSettingsProvider(nullptr);
        pages.useMainScreen();
        ChapterManager& chapters = ChapterManager::shareChapterManager();
        chapters.setBookEnterType(ChapterManager::Bookshelf);
        chapters.bookStoreChapterName.reset();
        chapters.setBookType(ChapterManager::OnlineNovel);
    }
};

// Runs nine texts at four font sizes and four row spacings, 144 paginations. For each, the pages
// must join up to the text, fit the box, and be drawn with the same lines they were cut by.
TEST_F(PaginateManagerTest, pagesCoverTheTextFitTheBoxAndDrawAsCut)
{
    const std::u16string cjk = u"第一章 开端\n"
        + repeated(u"\t天地玄黄，宇宙洪荒。日月盈昃，辰宿列张。寒来暑往，秋收冬藏。\n", 60);
    const std::u16string latin = u"Chapter One\n"
        + repeated(
            u"\tThe rain kept falling on the quiet harbour town, and the lamps came on one by one.\n", 60);
    const std::u16string mixed
        = u"第二章 Mixed\n" + repeated(u"\t他说：“Hello, world!” 然后 walked away 𠀀 quietly。\n", 60);
    std::u16string bidi = u"第四章 渡口\n";
    for (int paragraph = 0; paragraph < 16; ++paragraph) {
        static const char16_t* const sentences[] = {
            u"渡船在安静的早晨回到码头，老人把绳子系在石柱上。",
            u"القارب يعود إلى الميناء في صباح هادئ، والصياد ينتظر قرب الماء. ",
            u"הסירה חוזרת לנמל בבוקר שקט, והילדים רצים על הרציף. ",
            u"The ferry comes back at dawn with 12 passengers and 3 baskets of fish. ",
        };
        bidi += u"\t";
        // Each paragraph has 4 to 9 sentences. It starts at sentence paragraph % 4 and moves on by
        // 1 to 3, so the languages mix differently: paragraph 1 alternates Arabic and English (1,
        // 3, 1, 3, 1), while paragraph 2 begins 2, 1, 0, 3.
        for (int i = 0; i < 4 + paragraph % 6; ++i)
            bidi += sentences[(paragraph + i * (1 + paragraph % 3)) % 4];
        bidi += u"\n";
    }
    struct Case {
        const char* name;
        std::u16string text;
        std::optional<std::string> title;
        BookType type;
    };
    const Case cases[] = {
        { "cjk", cjk, "第一章 开端", BookType::OnlineNovel },
        { "latin", latin, "Chapter One", BookType::OnlineNovel },
        { "mixed", mixed, "第二章 Mixed", BookType::PrintedBook },
        { "local", repeated(u"\t本地文本，没有标题。\n", 200), std::nullopt, BookType::LocalText },
        // Paragraphs with a glyph the system font lacks take the fallback path.
        { "emoji", repeated(u"\t他笑了😀，然后说：“明天见。”她也笑了😃，挥手告别，走进了夜色之中。\n", 60),
            std::nullopt, BookType::LocalText },
        // Right-to-left words inside left-to-right paragraphs and the other
        // way round, so pages start inside paragraphs of either direction.
        { "bidi", bidi, "第四章 渡口", BookType::OnlineNovel },
        { "empty", u"", std::nullopt, BookType::OnlineNovel },
        { "oneCharacter", u"字", std::nullopt, BookType::LocalText },
        { "titleOnly", u"第三章\n", "第三章", BookType::OnlineNovel },
    };
    ChapterManager& chapters = ChapterManager::shareChapterManager();
    for (const Case& c : cases)
        for (double fontSize : { 12.0, 18.0, 24.0, 30.0 })
            for (int rowspace : { 0, 1, 2, 3 }) {
                SCOPED_TRACE(std::string(c.name) + " size " + std::to_string(fontSize) + " rowspace "
                    + std::to_string(rowspace));
                source.text = c.text;
                source.title = c.title;
                source.type = c.type;
                settings = { fontSize, rowspace };
                // The page view reads the title of the current chapter.
                chapters.setBookType(c.type);
                // The view and the fake source must give the same title, or the title would be
                // styled differently in the two layouts.
                chapters.setBookEnterType(ChapterManager::BookStore);
                chapters.bookStoreChapterName = c.title;

                pages.paginate();
                // Holds for the empty text too, which still gets a page.
                ASSERT_GE(pages.pageCount(), 1u);
                const text::Rect box = pages.pageBox();
                // Counted in UTF-16 units like the page ranges, not in bytes: "第一章 开端" is 6 units
                // but 16 bytes in UTF-8.
                const std::int64_t titleLength
                    = c.title ? static_cast<std::int64_t>(foundation::Unicode::toUtf16(*c.title).size()) : 0;
                // The reference layout, made from the whole chapter with the same settings,
                // independent of the offsets the manager found.
                text::Framesetter chapter(PaginateManager::attributedPage(
                    c.text, c.type != BookType::LocalText, titleLength, settings));
                std::u16string joined;
                for (std::size_t i = 0; i < pages.pageCount(); ++i) {
                    const std::u16string page = pages.stringOfPage(static_cast<std::int64_t>(i));
                    const text::Range range = pages.rangeOfPage(static_cast<std::int64_t>(i));
                    EXPECT_EQ(range.length, static_cast<std::int64_t>(page.size()));
                    joined += page;

                    // Laid out from the page's start in the same box, the reference must stop
                    // exactly where the page does. The 0.01 allows for rounding in the summed line
                    // heights.
                    const text::Frame cut = chapter.createFrame(range.location, box);
                    EXPECT_LE(cut.usedHeight(), box.height + 0.01);
                    EXPECT_EQ(cut.visibleRange(), range);

                    // The page view as the reader fills it.
                    auto view = std::make_shared<DUVOReaderView>(ui::Rect(0, 0, box.width, box.height + 25));
                    view->setContentText(page);
                    view->setPageFrame(pages.frameOfPage(static_cast<std::int64_t>(i)));
                    ASSERT_TRUE(view->textFrame());
                    const auto& drawn = view->textFrame()->lines();
                    // Has to be fatal, because the loop below indexes both lists by the same line
                    // number.
                    ASSERT_EQ(drawn.size(), cut.lines().size()) << "page " << i;
                    // Line ranges count from the start of the chapter, so the view's lines on a
                    // later page do not begin again at 0.
                    for (std::size_t line = 0; line < drawn.size(); ++line)
                        EXPECT_EQ(drawn[line].range, cut.lines()[line].range) << "page " << i;
                }
                // Catches a unit lost or repeated between two pages, which checks on single pages
                // could miss.
                EXPECT_EQ(joined, c.text);
            }
}

// The box is the screen less 40 points in width and 90 in height: 375 by 667 gives 335 by 577, and
// 320 by 568 gives 280 by 478.
TEST_F(PaginateManagerTest, pageBoxFollowsTheScreen)
{
    const ui::Rect screen = ui::Screen::main().bounds();
    ui::Screen::main().setSize({ 375, 667 });
    EXPECT_EQ(pages.pageBox().width, 335);
    EXPECT_EQ(pages.pageBox().height, 577);
    ui::Screen::main().setSize({ 320, 568 });
    EXPECT_EQ(pages.pageBox().width, 280);
    EXPECT_EQ(pages.pageBox().height, 478);
    ui::Screen::main().setSize({ 375, 667 });
    // A size set on the manager wins over the main screen, which is 375 by 667 at this moment.
    pages.setScreenSize(320, 568);
    EXPECT_EQ(pages.pageBox().width, 280);
    EXPECT_EQ(pages.pageBox().height, 478);
    // The main screen is shared as well, so its earlier size is put back.
    ui::Screen::main().setSize(screen.size);
}

TEST_F(PaginateManagerTest, localTextPositionIsStoredInTheWholeFile)
{
    // Ten units a paragraph, one line each, so pages start at multiples of ten;
    // look for the screen height that starts a page at 1,500.
    source.text = repeated(u"\t天地玄黄宇宙洪荒\n", 400);
    source.type = BookType::LocalText;
    source.mark = 2;
    std::optional<std::int64_t> page;
    // A page starts at 1,500 when the lines per page divide 150: with 15 lines, for example, it is
    // page 10. The search ends at the first height that fits.
    for (double height = 400; height < 1200 && !page; height += 1) {
        pages.setScreenSize(375, height);
        pages.paginate();
        const auto& offsets = pages.pageOffsets();
        auto found = std::find(offsets.begin(), offsets.end(), 1500u);
        if (found != offsets.end())
            page = found - offsets.begin();
    }
    ASSERT_TRUE(page);
    // Drops anything stored during the search, so what follows comes from one page request.
    source.stored.clear();
    EXPECT_FALSE(pages.stringOfPage(*page).empty());
    // Asking for a page's string also stores its position. Mark 2 stands for two 20,000-unit
    // slices before this one: 2 * 20,000 + 1,500 = 41,500.
    EXPECT_EQ(source.stored, std::vector<std::int64_t> { 41500 });
}

TEST_F(PaginateManagerTest, pagesThatDoNotExistAnswerNothingAndStoreNothing)
{
    source.text = u"短文";
    pages.paginate();
    ASSERT_EQ(pages.pageCount(), 1u);
    EXPECT_EQ(pages.rangeOfPage(0), (text::Range { 0, 2 }));
    source.stored.clear();
    // One before the first page, one just past the last, and one far beyond.
    for (std::int64_t index : { -1, 1, 100 }) {
        EXPECT_EQ(pages.stringOfPage(index), u"");
        EXPECT_EQ(pages.rangeOfPage(index), (text::Range { text::Range::notFound, 0 }));
        pages.setChapterOffset(index);
    }
    EXPECT_TRUE(source.stored.empty());
    EXPECT_EQ(pages.subStringWithRange({ text::Range::notFound, 3 }), u"");
    // A range running past the end is cut to the text, leaving the one unit after position 1.
    EXPECT_EQ(pages.subStringWithRange({ 1, 100 }), u"文");
}

// A height of 100 leaves a box 10 points high, too low for a line. Pagination must still end, with
// the single offset 0, instead of trying the same position for ever.
TEST_F(PaginateManagerTest, boxTooSmallForALineGivesOnePage)
{
    source.text = repeated(u"天", 500);
    pages.setScreenSize(375, 100);
    pages.paginate();
    EXPECT_EQ(pages.pageOffsets(), std::vector<std::uint32_t> { 0 });
}

TEST_F(PaginateManagerTest, runEndsWhenTheTextShrinksUnderIt)
{
    const std::u16string whole = repeated(u"\t天地玄黄，宇宙洪荒。\n", 400);
    source.text = whole;
    // From the second read on, the text is 100 units long; cutting from the full copy keeps it so
    // however often the hook runs.
    source.onRead = [&](int) { source.text = whole.substr(0, 100); };
    pages.paginate();
    ASSERT_GE(pages.pageCount(), 1u);
    // An offset at or past 100 would start a page beyond the text that is left.
    for (std::uint32_t offset : pages.pageOffsets())
        EXPECT_LT(offset, 100u);
}

// The first read sees 1,000 units and later ones all 4,800 (400 paragraphs of 12). The pages must
// reach the new end, not stop at the length first seen.
TEST_F(PaginateManagerTest, textThatGrowsUnderTheRunIsLaidOutToItsEnd)
{
    const std::u16string whole = repeated(u"\t天地玄黄，宇宙洪荒。\n", 400);
    source.text = whole.substr(0, 1000);
    source.onRead = [&](int) { source.text = whole; };
    pages.paginate();
    source.onRead = nullptr;
    std::u16string joined;
    for (std::size_t i = 0; i < pages.pageCount(); ++i)
        joined += pages.stringOfPage(static_cast<std::int64_t>(i));
    EXPECT_EQ(joined, whole);
}

TEST_F(PaginateManagerTest, pageQueriesDoNotReadTheChapterAgain)
{
    source.text = repeated(u"\t天地玄黄，宇宙洪荒。\n", 400);
    pages.paginate();
    // Makes sure the loop below covers several pages, so a read for each page would show in the
    // count.
    ASSERT_GT(pages.pageCount(), 2u);
    const int readsOfPagination = source.reads;
    EXPECT_LE(readsOfPagination, 2);
    for (std::size_t i = 0; i < pages.pageCount(); ++i) {
        pages.stringOfPage(static_cast<std::int64_t>(i));
        pages.rangeOfPage(static_cast<std::int64_t>(i));
        pages.subStringWithRange({ 0, 10 });
    }
    // Strings, ranges and substrings must all come from the text kept by the pagination.
    EXPECT_EQ(source.reads, readsOfPagination);
}

} // namespace
