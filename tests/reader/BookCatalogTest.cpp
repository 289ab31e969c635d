#include "bookdata/RCBookManager.h"
#include "platform/host/Driving.h"
#include "platform/host/Monkey.h"
#include "platform/services/Analytics.h"
#include "platform/ui/Button.h"
#include "reader/controls/Animator.h"
#include "reader/controls/BookCatalogVCtrl.h"
#include "tests/platform/ui/UiTest.h"
#include "tests/reader/ReaderBarsFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Title colour of the current chapter's row in the day theme.
const ui::Color kCurrentDay = ui::Color::rgb(255, 108, 16);

// Stands in for the reading screen: a page with a catalogue button; it opens
// the chapter the catalogue hands it.
class CatalogHostScreen : public ui::ViewController, public BookCatalogDelegate {
public:
    // Ids in the order they were handed over; a chapter without an id is noted as an empty string.
    std::vector<std::string> selected;
    // Whether the catalogue was still on screen when it told us.
    std::vector<bool> shownWhenTold;
    // Weak, so the screen doesn't keep a closed catalogue alive and a test can check that it is
    // really gone.
    std::weak_ptr<BookCatalogVCtrl> lastCatalog;

    void viewDidLoad() override
    {
        view()->setBackgroundColor(ui::Color::rgb(250, 245, 230));
        auto button = ui::Button::make({ 20, 300, 120, 44 });
        button->setTitle("目录", ui::ControlStateNormal);
        button->setTitleColor(ui::Color::black(), ui::ControlStateNormal);
        // The button gets a weak reference, so it doesn't keep the screen that owns it alive.
        // `shared_from_this` works here only because the screen is made with `make_shared`.
        button->addTarget(
            std::weak_ptr<CatalogHostScreen>(std::static_pointer_cast<CatalogHostScreen>(shared_from_this())),
            &CatalogHostScreen::openCatalog, ui::ControlEventTouchUpInside);
        view()->addSubview(button);
    }
    // When a catalogue is still presented this does nothing and `lastCatalog` stays the old one,
    // so a test has to let one close fully before it opens the next.
    void openCatalog()
    {
        if (presentedViewController())
            return; // the last one is still sliding away
        auto catalog = BookCatalogVCtrl::make();
        catalog->setDelegate(std::static_pointer_cast<CatalogHostScreen>(shared_from_this()));
        lastCatalog = catalog;
        presentViewController(catalog, true);
    }
    void bookCatalogDidSelectedChapterId(
        BookCatalogVCtrl& catalog, std::shared_ptr<ChapterInfo> chapter) override
    {
        selected.push_back(chapter->chapterID().value_or(""));
        shownWhenTold.push_back(presentedViewController().get() == &catalog);
        // Moves the shared current chapter, as the reading screen would, so a later catalogue
        // opens at the chosen one.
        ChapterManager::shareChapterManager().setChapterId(chapter->chapterID());
    }
};

class BookCatalogTest : public ReaderBarsFixture {
protected:
    void SetUp() override
    {
        ReaderBarsFixture::SetUp();
        screen = std::make_shared<CatalogHostScreen>();
        window->setRootViewController(screen);
        host.advance(0);
    }
    // The chapter manager is shared by the whole process, so the store mode and book name set by
    // `openBook` are put back for the next test.
    void TearDown() override
    {
        screen.reset();
        window->setRootViewController(nullptr);
        chapters().setBookEnterType(ChapterManager::Bookshelf);
        chapters().bookStoreBookName.reset();
        ReaderBarsFixture::TearDown();
    }
    // A novel of `count` chapters open at `index`; every chapter from `firstVip` on is paid.
    void openBook(int count, int index, int firstVip = 1 << 30, const std::string& name = "山居笔记")
    {
        // Ids count from 0 and titles from 1, so "c40" is 第41章. With `firstVip` 3, c0 to c2 are
        // free and c3 onwards paid; the default lies far beyond the counts used here, so no
        // chapter is paid.
        foundation::Value catalogue = foundation::Value::array();
        for (int i = 0; i < count; ++i)
            catalogue.push_back({ { "id", "c" + std::to_string(i) },
                { "title", "第" + std::to_string(i + 1) + "章 溪山行旅" },
                { "is_vip", i >= firstVip ? 1 : 0 } });
        RCChapterInfoManager::createChapterInfoWithCatalogs(catalogue, 0, bookId);
        // The catalogue is stored by background writers and has to be there before the index below
        // can be turned into a chapter id.
        waitForWriters();
        chapters().setBookEnterType(ChapterManager::BookStore);
        // The catalogue's heading shows this name between 《 and 》.
        chapters().bookStoreBookName = name;
        chapters().setBookId(bookId);
        chapters().changeCurrentChapterIDWithIndex(index);
    }
    // Returns once the slide-in is over. The result is a strong reference: a test that wants to
    // see the catalogue destroyed has to let go of it first.
    std::shared_ptr<BookCatalogVCtrl> open()
    {
        screen->openCatalog();
        host::settle(host);
        return screen->lastCatalog.lock();
    }
    static std::shared_ptr<BookCatalogCell> cell(BookCatalogVCtrl& catalog, int row)
    {
        return std::static_pointer_cast<BookCatalogCell>(catalog.tableView()->cellForRow({ 0, row }));
    }
    // Where the handle's top belongs for a scroll offset. The list can scroll by its content less
    // the 603 visible points, and the handle's top travels 553, from 64 to 617. For 150 rows at
    // row 40 that is 64 + 1680 / 5697 * 553, about 227.1.
    static double handleTopFor(double offset, double contentHeight)
    {
        return 64 + offset / (contentHeight - 667 + 64) * (667 - 114);
    }

    std::shared_ptr<CatalogHostScreen> screen;
    // Tests that open several books give each its own id, so their stored catalogues and texts
    // stay apart.
    std::string bookId = "7";
};

TEST_F(BookCatalogTest, opensScrolledToTheCurrentChapterWithItHighlighted)
{
    openBook(150, 40);
    auto catalog = open();
    ASSERT_TRUE(catalog);
    EXPECT_EQ(catalog->view()->frame(), ui::Rect(0, 0, 375, 667));
    EXPECT_EQ(screen->view()->frame(), ui::Rect(0, 0, 375, 667)); // the page got its place back
    // Row 40 is the first one visible: 40 rows of 42 points, 1680, have scrolled past.
    EXPECT_EQ(catalog->tableView()->contentOffset().y, 40 * 42);
    EXPECT_EQ(catalog->titleLable()->text(), "《山居笔记》");
    EXPECT_EQ(cell(*catalog, 40)->titleLable()->textColor(), kCurrentDay);
    EXPECT_EQ(cell(*catalog, 41)->titleLable()->textColor(), ui::Color::rgb(173, 173, 173));
    auto handle = catalog->fastRollingCatalogButton();
    ASSERT_TRUE(handle->superview());
    EXPECT_NEAR(handle->frame().y(), handleTopFor(40 * 42, 150 * 42), 1e-9);
    EXPECT_TRUE(catalog->tipsLable()->isHidden());
}

TEST_F(BookCatalogTest, aChapterNotInTheListLeavesTheListAtItsTopUnmarked)
{
    openBook(20, 5);
    // Has to come after `openBook`, which sets a valid current chapter. Row 5 is checked below
    // because it was current until this line.
    chapters().setChapterId(std::string("gone"));
    auto catalog = open();
    EXPECT_EQ(catalog->tableView()->contentOffset().y, 0);
    for (int row : { 0, 5 })
        EXPECT_NE(cell(*catalog, row)->titleLable()->textColor(), kCurrentDay);
}

TEST_F(BookCatalogTest, theFastScrollHandleComesFromAHundredChapters)
{
    struct Case {
        int chapters;
        bool handle;
    };
    for (Case c : { Case { 99, false }, Case { 100, true } }) {
        // A new id for each count, so the second catalogue isn't mixed with the first.
        bookId = std::to_string(c.chapters);
        openBook(c.chapters, 0);
        auto catalog = open();
        EXPECT_EQ(catalog->fastRollingCatalogButton()->superview() != nullptr, c.handle) << c.chapters;
        if (c.handle) {
            EXPECT_EQ(catalog->fastRollingCatalogButton()->frame(), ui::Rect(375 - 44, 64, 44, 50));
        }
        // Closed and settled before the next round, or `openCatalog` would find it still presented
        // and return early.
        host.tap(*catalog->backButton());
        host::settle(host);
    }
}

TEST_F(BookCatalogTest, paidRowsSayChargedAndFreeTitlesRunToTheEdge)
{
    openBook(30, 0, 3);
    // Gives three kinds of row: 1 is free and on the device, 2 is free and not on it, 3 is paid.
    ASSERT_TRUE(RCBookManager::defaultManager().writeBookTextWithBookID("7", "c1", "正文"));
    auto catalog = open();
    auto free = cell(*catalog, 1);
    auto paid = cell(*catalog, 3);
    host.advance(0);
    EXPECT_EQ(paid->vipLable()->text(), "收费");
    // The mark spans 330 to 360, and a paid title stops 10 points before it at 320. Without a mark
    // the title runs on to 350.
    EXPECT_EQ(paid->vipLable()->frame(), ui::Rect(375 - 45, 0, 30, 42));
    EXPECT_EQ(paid->titleLable()->frame().maxX(), 375 - 55);
    EXPECT_EQ(free->vipLable()->text(), "");
    EXPECT_EQ(free->vipLable()->frame().width(), 0);
    EXPECT_EQ(free->titleLable()->frame().maxX(), 375 - 25);
    // On the device: the stronger grey.
    EXPECT_EQ(free->titleLable()->textColor(), ui::Color::rgb(88, 88, 88));
    EXPECT_EQ(cell(*catalog, 2)->titleLable()->textColor(), ui::Color::rgb(173, 173, 173));
}

// The 120 stored chapters would be enough for a scroll handle, but the local text type wins: no
// rows, no handle, and the tip is shown. The heading also drops the .txt ending.
TEST_F(BookCatalogTest, aTextFileHasNoCatalogueAndSaysSo)
{
    openBook(120, 3, 1 << 30, "旧信.txt");
    chapters().setBookType(ChapterManager::LocalText);
    auto catalog = open();
    EXPECT_TRUE(catalog->dataArray().empty());
    EXPECT_FALSE(catalog->tipsLable()->isHidden());
    EXPECT_EQ(catalog->tipsLable()->text(), "本书暂无目录");
    EXPECT_EQ(catalog->tipsLable()->frame().y(), 64 + 201);
    EXPECT_EQ(catalog->titleLable()->text(), "《旧信》");
    EXPECT_FALSE(catalog->fastRollingCatalogButton()->superview());
}

TEST_F(BookCatalogTest, anOnlineBookWithoutItsCatalogueYetShowsAnEmptyListWithoutTheTip)
{
    // No catalogue is stored for book 8, so the list has nothing to show; an online book in that
    // state doesn't get the text file's tip.
    chapters().setBookId("8");
    auto catalog = open();
    EXPECT_TRUE(catalog->dataArray().empty());
    EXPECT_TRUE(catalog->tipsLable()->isHidden());
}

TEST_F(BookCatalogTest, tappingAnotherChapterHandsItOverThenCloses)
{
    // Made before the tap, since it can only collect events sent while it exists.
    services::Analytics::Recorder analytics;
    openBook(150, 40);
    auto catalog = open();
    ASSERT_TRUE(host::tapRow(host, "第42章 溪山行旅"));
    EXPECT_EQ(screen->selected, std::vector<std::string> { "c41" });
    // The delegate hears of the choice while the catalogue is still presented, and the status bar
    // is hidden before any of the closing animation has run.
    EXPECT_EQ(screen->shownWhenTold, std::vector<bool> { true });
    EXPECT_TRUE(ui::Application::shared().isStatusBarHidden());
    // Halfway the list is leaving to the left while the page comes back from the right.
    host.advance(0.15);
    // `presentationFrame` is where the view appears in mid-animation; `frame` would already give
    // the place it is heading for.
    EXPECT_LT(catalog->view()->presentationFrame().x(), -1);
    EXPECT_GT(screen->view()->presentationFrame().x(), 1);
    host::settle(host);
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_FALSE(catalog->view()->superview());
    EXPECT_EQ(screen->view()->frame().x(), 0);
    EXPECT_EQ(analytics.events(), std::vector<std::string> { "read_list_chapter" });
    EXPECT_EQ(eventCount("read_list_chapter"), 1);
}

// Tapping the row of the chapter already open counts as a list event but tells the delegate
// nothing. The back button counts as its own event and also hands over no chapter.
TEST_F(BookCatalogTest, tappingTheCurrentChapterOrTheTabOnlyCloses)
{
    openBook(150, 40);
    auto catalog = open();
    ASSERT_TRUE(host::tapRow(host, "第41章 溪山行旅"));
    host::settle(host);
    EXPECT_TRUE(screen->selected.empty());
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_EQ(eventCount("read_list_chapter"), 1);

    // Shown again on purpose, so the check after the tap proves that closing is what hides it.
    ui::Application::shared().setStatusBarHidden(false);
    catalog = open();
    host.tap(*catalog->backButton());
    EXPECT_TRUE(ui::Application::shared().isStatusBarHidden());
    host::settle(host);
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_TRUE(screen->selected.empty());
    EXPECT_EQ(eventCount("read_list_back"), 1);
}

// Both drags end off the screen, at 900 and at -100. The handle has to stop at the ends of its
// track, 617 and 64, and the list exactly at its last and first offset.
TEST_F(BookCatalogTest, draggingTheHandleToTheBottomShowsTheLastRows)
{
    openBook(300, 0);
    auto catalog = open();
    auto handle = catalog->fastRollingCatalogButton();
    ui::Point start { handle->frame().midX(), handle->frame().midY() };
    host.drag(start, { start.x, 900 }, 20);
    host::settle(host);
    // 12600 points of rows less the 603 visible ones: 11997.
    double range = 300 * 42 - 667 + 64;
    EXPECT_EQ(catalog->tableView()->contentOffset().y, range);
    EXPECT_EQ(handle->frame().y(), 667 - 50);
    // The remembered drag position returns to 0 even when the finger lifts away from the handle.
    EXPECT_EQ(catalog->lastDragPoint(), 0);
    EXPECT_TRUE(host.findByText("第300章 溪山行旅"));

    // And back up past the top: the handle stays on its track.
    start = { handle->frame().midX(), handle->frame().midY() };
    host.drag(start, { start.x, -100 }, 20);
    host::settle(host);
    EXPECT_EQ(catalog->tableView()->contentOffset().y, 0);
    EXPECT_EQ(handle->frame().y(), 64);
    EXPECT_EQ(eventCount("read_list_bar"), 0); // neither lift was inside the handle
}

TEST_F(BookCatalogTest, aDragLiftedOutsideTheHandleDoesNotJumpTheNextDrag)
{
    openBook(300, 0);
    auto catalog = open();
    auto handle = catalog->fastRollingCatalogButton();
    ui::Point start { handle->frame().midX(), handle->frame().midY() };
    host.drag(start, { start.x, 400 }, 10);
    // Starts where the first drag left the handle and ends below the screen, so the lift falls
    // outside it. A position left over from here would throw off the next drag.
    host.drag({ start.x, 400 }, { start.x, 800 }, 4); // lifted below the screen, far from the handle
    host::settle(host);
    EXPECT_EQ(catalog->lastDragPoint(), 0);
    double top = handle->frame().y();
    start = { handle->frame().midX(), handle->frame().midY() };
    // Ten steps of 4 points. The first sets only the starting position, so the handle moves by the
    // other nine, 36 points.
    host.drag(start, { start.x, start.y - 40 }, 10);
    host::settle(host);
    // The first move only records where the drag began: the rest moves the handle.
    EXPECT_NEAR(handle->frame().y(), top - 36, 1);
    EXPECT_EQ(eventCount("read_list_bar"), 2); // the first and the last drag were lifted inside
}

TEST_F(BookCatalogTest, aDragOnTheListWhileItSlidesAwayDoesNotOutliveIt)
{
    openBook(150, 0);
    {
        // The inner block drops the test's own reference, leaving the catalogue to its
        // presentation; otherwise it could not expire below.
        auto catalog = open();
        host.tap(*catalog->backButton());
    }
    host.advance(0.05);
    // The finger lands on the leaving list and is still down when the list is gone.
    host.dragWithoutLift({ 150, 400 }, { 150, 300 }, 4, 0.4);
    EXPECT_FALSE(screen->presentedViewController());
    EXPECT_TRUE(screen->lastCatalog.expired());
    // The same finger goes on moving and then lifts after its list was destroyed, which must not
    // reach the dead view.
    host.drag({ 150, 300 }, { 150, 200 }, 4);
    host::settle(host);
}

TEST_F(BookCatalogTest, theMonkeyFindsNoFaultInTheCatalogue)
{
    openBook(160, 20, 50);
    open();
    host::MonkeyOptions options;
    // A fixed seed gives the same run of events each time, so a failure can be repeated.
    options.seed = 7;
    options.events = 10000;
    options.check = [this](int) {
        // Looked up again at each check, because the random taps may close the catalogue and open
        // another. With no catalogue or no handle there is nothing to measure and the check
        // passes.
        auto catalog = screen->lastCatalog.lock();
        if (!catalog || !catalog->fastRollingCatalogButton()->superview())
            return true;
        double y = catalog->fastRollingCatalogButton()->frame().y();
        // The handle's top must stay between 64 and 617, with a little room for rounding.
        return y >= 64 - 1e-6 && y <= 667 - 50 + 1e-6;
    };
    auto report = host::runMonkey(host, options);
    EXPECT_TRUE(report.ok) << report.failure;
    EXPECT_EQ(report.events, 10000);
}

TEST_F(BookCatalogTest, screenshotsDayAndNight)
{
    for (int theme : { 0, 1 }) {
        auto setting = settings().readerSetting();
        setting->setTheme(theme);
        bookId = "shot" + std::to_string(theme);
        // Current chapter 2, paid from chapter 6. The list opens scrolled to row 2, so the first
        // paid row is the fifth visible one, at 64 + 4 * 42 = 232, where its mark is looked for
        // below.
        openBook(120, 2, 6);
        for (const char* id : { "c0", "c1", "c3", "c4" })
            EXPECT_TRUE(RCBookManager::defaultManager().writeBookTextWithBookID(bookId, id, "正文"));
        auto catalog = open();
        host.advance(0);
        auto shot = host.screenshot();
        std::string name = theme ? "catalogue-night.png" : "catalogue-day.png";
        EXPECT_TRUE(shot->writePng(home() / name));
        keepForReview(home() / name);
        // The header's title and the first paid row's mark are drawn.
        auto light = [](int r, int g, int b) { return r > 120 && g > 120 && b > 120; };
        auto orange = [theme](int r, int g, int b) {
            return theme ? (r > 70 && r > b + 30) : (r > 200 && g < 170 && b < 120);
        };
        if (!theme) {
            EXPECT_GT(testsupport::inkedPixels(*shot, { 100, 20, 175, 43 }, 2, light), 50);
        }
        EXPECT_GT(testsupport::inkedPixels(*shot, { 375 - 45, 64 + 4 * 42, 30, 42 }, 2, orange), 20);
        host.tap(*catalog->backButton());
        host::settle(host);
    }
}

// The transition on its own, in a container away from the screen's size.
class CatalogAnimatorTest : public ReaderBarsFixture {
protected:
    // One page, one modal and their container. `context` captures `this` in its completion
    // callback, so a `Run` must stay where it is until its transition has ended.
    struct Run {
        std::shared_ptr<ui::View> container = std::make_shared<ui::View>(ui::Rect { 0, 0, 320, 480 });
        std::shared_ptr<ui::ViewController> page = std::make_shared<ui::ViewController>();
        std::shared_ptr<ui::ViewController> modal = std::make_shared<ui::ViewController>();
        int completed = 0;
        TransitionContext context(bool presenting)
        {
            TransitionContext c;
            c.containerView = container.get();
            // Presenting goes from page to modal; dismissing swaps the two.
            c.fromViewController = presenting ? page : modal;
            c.toViewController = presenting ? modal : page;
            // A cancelled transition adds 100, so totals of exactly 1 and then 2 prove that each
            // one finished, and only once.
            c.completeTransition = [this](bool finished) { completed += finished ? 1 : 100; };
            return c;
        }
    };
};

TEST_F(CatalogAnimatorTest, targetFrames)
{
    struct Case {
        ui::Size size, inset;
        ui::Point position;
        ui::Rect expected;
    };
    // A size of 0 takes the container's, and a position of -1 centres on that axis. 300 wide with
    // an inset of 20 gives 280, which starts at 20 when centred in 320. In the last row x stays 10
    // and y becomes (480 - 100) / 2 = 190.
    const Case cases[] = {
        { { 0, 0 }, { 0, 0 }, { -1, -1 }, { 0, 0, 320, 480 } },
        { { 300, 0 }, { 20, 0 }, { -1, -1 }, { 20, 0, 280, 480 } },
        { { 200, 100 }, { 0, 0 }, { 10, -1 }, { 10, 190, 200, 100 } },
    };
    for (const Case& c : cases) {
        Animator animator;
        animator.setTargetSize(c.size);
        animator.setTargetSizeInset(c.inset);
        animator.setTargetPosition(c.position);
        EXPECT_EQ(animator.targetFrame({ 320, 480 }), c.expected);
    }
}

TEST_F(CatalogAnimatorTest, directionsPresentFromOneSideAndDismissTowardsAnother)
{
    struct Case {
        unsigned direction;
        ui::Point start; // of the presented view
        ui::Point end; // of the leaving view
    };
    // Directions 0 to 3 come in from the top, left, right and bottom and leave by the opposite
    // side. 5 comes from the top and goes back there.
    const Case cases[] = {
        { 0, { 0, -480 }, { 0, 480 } },
        { 1, { -320, 0 }, { 320, 0 } },
        { 2, { 320, 0 }, { -320, 0 } },
        { 3, { 0, 480 }, { 0, -480 } },
        { 5, { 0, -480 }, { 0, -480 } },
    };
    for (const Case& c : cases) {
        Run run;
        run.container->addSubview(run.page->view());
        Animator animator;
        animator.setDirection(c.direction);
        animator.animateTransition(run.context(true));
        // No time has passed, so the presented view still appears at its starting point outside
        // the container.
        EXPECT_EQ(run.modal->view()->presentationFrame().origin, c.start) << c.direction;
        EXPECT_EQ(animator.coverView()->alpha(), 0);
        EXPECT_EQ(animator.modalViewController(), run.modal);
        advance(Animator::kDuration);
        host.advance(0);
        EXPECT_EQ(run.completed, 1);
        EXPECT_EQ(run.modal->view()->frame(), ui::Rect(0, 0, 320, 480));
        EXPECT_EQ(run.page->view()->frame().origin, (ui::Point { 0, 0 }));

        // The same animator serves both ways, so the dismissal also has to remove the cover view
        // left by the presentation.
        animator.setType(Animator::Dismissal);
        animator.animateTransition(run.context(false));
        // `frame` already holds the leaving view's destination, while the returning page is read
        // where it appears now. It starts at 375, the phone screen's width, not the container's
        // 320.
        EXPECT_EQ(run.modal->view()->frame().origin, c.end) << c.direction;
        EXPECT_EQ(run.page->view()->presentationFrame().x(), 375);
        advance(Animator::kDuration);
        host.advance(0);
        EXPECT_EQ(run.completed, 2);
        EXPECT_FALSE(run.modal->view()->superview());
        EXPECT_FALSE(animator.coverView()->superview());
    }
}

} // namespace
