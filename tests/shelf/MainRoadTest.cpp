#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/Screen.h"
#include "shelf/ShelfLinks.h"
#include "tests/platform/ui/UiTest.h"
#include "tests/reader/ReadingScreenFixture.h"
#include "tests/shelf/ShelfInTabs.h"

#include <cmath>

// The main road: the shelf, a book opened with the opening transition, three
// pages read, back to the shelf with the closing one, and the book opened
// again at the page reached. Where it samples the transitions it checks their
// geometry on this screen (750 x 1334 pixels: cells 103 x 135 from 20, 35,
// covers 94 x 130 on a cell's bottom edge).
class MainRoadTest : public ReadingScreenFixture, protected ShelfInTabs {
protected:
    void SetUp() override
    {
        ReadingScreenFixture::SetUp();
        ShelfLinks::shared() = ShelfLinks::defaults();
    }
    void TearDown() override
    {
        if (screen && nav && nav->topViewController() == screen) {
            screen->goBack(); // and let the closing end, so nothing waits on it
            advance(1);
            host::settle(host);
        }
        screen.reset();
        ShelfLinks::shared().reset();
        ReadingScreenFixture::TearDown();
        dropShelf();
    }
    void openShelf()
    {
        putShelfInTabs(*window);
        host::settle(host);
        window->layoutIfNeeded();
    }
    ui::Point firstBook()
    {
        auto grid = shelf->shelfView()->collectionView();
        grid->layoutIfNeeded();
        auto cell = grid->cellForItem({ 0, 0 });
        return cell ? host.centerOf(*cell) : ui::Point {};
    }
    void save(const std::string& name)
    {
        auto shot = host.screenshot();
        EXPECT_TRUE(shot->writePng(home() / (name + ".png")));
        if (const char* dir = std::getenv("SHELF_SHOTS")) {
            EXPECT_TRUE(shot->writePng(std::filesystem::path(dir) / (name + ".png")));
        }
    }
    // Taps the first book and waits for the reading screen to show its page.
    void openFirstBook(bool shoot)
    {
        const ui::Rect cover = coverOfFirstBook();
        const double start = foundation::RunLoop::now();
        host.tap(firstBook());
        if (shoot) {
            advance(0.155);
            expectOpening(cover, start);
            save("shelf-opening-015");
            advance(0.15);
            expectOpening(cover, start);
            save("shelf-opening-030");
        }
        advance(0.5);
        host::settle(host);
        screen = std::dynamic_pointer_cast<DUVOFolivo>(nav->topViewController());
        ASSERT_TRUE(screen);
        EXPECT_EQ(window->subviews().size(), 1u) << "the pictures leave with the opening's end";
        waitForLayout();
        advance(0.1);
    }

    static constexpr double kCellWidth = 103, kCellHeight = 135, kCoverWidth = 94, kCoverHeight = 130;
    static constexpr double kDuration = 0.45;
    const ui::Rect kWholeScreen { 0, 0, 375, 667 };
    // The first shelf slot's cover, where every closing ends.
    const ui::Rect kFirstSlot { 20 + (kCellWidth - kCoverWidth) / 2, 64 + 35 + kCellHeight - kCoverHeight,
        kCoverWidth, kCoverHeight };

    ui::Rect coverOfFirstBook()
    {
        auto grid = shelf->shelfView()->collectionView();
        grid->layoutIfNeeded();
        auto cell = grid->cellForItem({ 0, 0 });
        if (!cell)
            return {};
        ui::Rect r = cell->superview()->convertRectTo(cell->frame(), nullptr);
        return { r.x() + (kCellWidth - kCoverWidth) / 2, r.y() + kCellHeight - kCoverHeight, kCoverWidth,
            kCoverHeight };
    }
    // How far a transition started at `start` has come, on the default curve.
    static double progress(double start)
    {
        return ui::ease(ui::AnimationCurve::EaseInOut, (foundation::RunLoop::now() - start) / kDuration);
    }
    // The same at the display's last frame: the cover turns frame by frame. The
    // moments sampled fall between frames, so which frame was last is certain.
    static double progressAtLastFrame(double start)
    {
        constexpr double frame = ui::DisplayLink::kFrameInterval;
        const double last = std::floor((foundation::RunLoop::now() - start) / frame) * frame;
        return ui::ease(ui::AnimationCurve::EaseInOut, last / kDuration);
    }
    static ui::Rect between(const ui::Rect& from, const ui::Rect& to, double f)
    {
        auto mix = [f](double a, double b) { return a + (b - a) * f; };
        return { mix(from.x(), to.x()), mix(from.y(), to.y()), mix(from.width(), to.width()),
            mix(from.height(), to.height()) };
    }
    static void expectFrame(const ui::View& view, const ui::Rect& expected, const char* what)
    {
        SCOPED_TRACE(what);
        ui::Rect shown = view.presentationFrame();
        EXPECT_NEAR(shown.x(), expected.x(), 1e-6);
        EXPECT_NEAR(shown.y(), expected.y(), 1e-6);
        EXPECT_NEAR(shown.width(), expected.width(), 1e-6);
        EXPECT_NEAR(shown.height(), expected.height(), 1e-6);
    }
    // The bar picture, the cover and the page, added last to the window in
    // that order: over everything, the tab bar included.
    struct Pictures {
        std::shared_ptr<ui::View> bar, cover, page;
    };
    Pictures pictures()
    {
        const auto& views = window->subviews();
        if (views.size() != 4)
            return {};
        return { views[1], views[2], views[3] };
    }
    static void expectBar(const ui::View& bar, double radius, double opacity)
    {
        expectFrame(bar, { 0, 0, 375, 64 }, "bar");
        EXPECT_EQ(bar.shadow().color, ui::Color::rgb(67, 27, 0));
        EXPECT_EQ(bar.shadow().offset, (ui::Size { 0, 0 }));
        EXPECT_DOUBLE_EQ(bar.shadow().radius, radius);
        EXPECT_DOUBLE_EQ(bar.shadow().opacity, opacity);
    }
    // The cover turns about its left edge, the spine, by `angle` from flat.
    static void expectTurn(const ui::View& cover, double angle)
    {
        EXPECT_EQ(cover.anchorPoint(), (ui::Point { 0, 0.5 }));
        EXPECT_NEAR(cover.transform3D().m[0][0], std::cos(angle), 1e-9);
    }
    // Cover and page grow from the book's cover to the screen while the cover opens.
    void expectOpening(const ui::Rect& from, double start)
    {
        ASSERT_EQ(ui::Screen::main().pixelSize(), (ui::Size { 750, 1334 }));
        const double f = progress(start);
        ASSERT_GT(f, 0);
        ASSERT_LT(f, 1);
        auto [bar, cover, page] = pictures();
        ASSERT_TRUE(bar && cover && page) << "three pictures over the window";
        expectBar(*bar, 3, 0.6);
        expectFrame(*cover, between(from, kWholeScreen, f), "cover");
        expectFrame(*page, between(from, kWholeScreen, f), "page");
        expectTurn(*cover, M_PI / 2 * progressAtLastFrame(start));
    }
    // The reading screen's picture shrinks to the slot's top-left corner while
    // the cover shuts into the slot.
    void expectClosing(double start)
    {
        const double f = progress(start);
        ASSERT_GT(f, 0);
        ASSERT_LT(f, 1);
        auto [bar, cover, page] = pictures();
        ASSERT_TRUE(bar && cover && page) << "three pictures over the window";
        expectBar(*bar, 0.5, 0.5);
        expectFrame(*page, between(kWholeScreen, { kFirstSlot.x(), kFirstSlot.y(), 0, 0 }, f), "page");
        expectFrame(*cover, between(kWholeScreen, kFirstSlot, f), "cover");
        expectTurn(*cover, M_PI / 2 * (1 - progressAtLastFrame(start)));
        EXPECT_DOUBLE_EQ(screen->view()->alpha(), 0) << "the reading screen is its picture meanwhile";
    }
};

TEST_F(MainRoadTest, openReadThreePagesGoBackAndReopenAtTheSamePage)
{
    storeNovel(3, 40);
    openShelf();
    ASSERT_EQ(shelf->booksArray().size(), 1u);

    openFirstBook(true);
    EXPECT_EQ(chapters().bookId(), std::optional<std::string>("7"));
    EXPECT_EQ(chapters().bookEnterType(), ChapterManager::Bookshelf);
    EXPECT_TRUE(tabs->tabBar()->isHidden()) << "the opening hides the tab bar";
    save("shelf-opened");
    std::string first = shown();
    EXPECT_EQ(first, "c0:0");
    for (int i = 0; i < 3; ++i)
        tap(kTopRight);
    std::string reached = shown();
    EXPECT_EQ(reached, "c0:3");

    const double closing = foundation::RunLoop::now();
    screen->goBack();
    advance(0.205);
    expectClosing(closing);
    save("shelf-closing-020");
    advance(0.5);
    host::settle(host);
    EXPECT_EQ(window->subviews().size(), 1u) << "the pictures leave with the closing's end";
    EXPECT_EQ(nav->topViewController(), shelf);
    EXPECT_FALSE(tabs->tabBar()->isHidden()) << "the shelf shows the tab bar again";
    screen.reset();

    openFirstBook(false);
    EXPECT_EQ(shown(), reached);
}

// A reload while the opening runs (the launch's shelf sync adds a newer book,
// which then stands first) does not change which book opens: the one tapped.
TEST_F(MainRoadTest, aReloadDuringTheOpeningStillOpensTheTappedBook)
{
    storeNovel(3, 40);
    openShelf();
    host.tap(firstBook());
    advance(0.155);
    RCBookInfoManager::createBookInfoWithParams({ { "id", "8" }, { "title", "夜渡" } });
    waitForWriters();
    ASSERT_EQ(shelf->booksArray().size(), 2u);
    ASSERT_EQ(shelf->booksArray()[0].value("bookId", std::string()), "8") << "the new book stands first";
    advance(0.5);
    host::settle(host);
    screen = std::dynamic_pointer_cast<DUVOFolivo>(nav->topViewController());
    ASSERT_TRUE(screen);
    EXPECT_EQ(chapters().bookId(), std::optional<std::string>("7"));
    waitForLayout();
    EXPECT_EQ(shown(), "c0:0");
}
