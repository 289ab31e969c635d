#include "shelf/ShelfLinks.h"
#include "tests/platform/ui/UiTest.h"
#include "tests/reader/ReadingScreenFixture.h"
#include "tests/shelf/ShelfInTabs.h"

// The main road: the shelf, a book opened with the opening transition, three
// pages read, back to the shelf with the closing one, and the book opened
// again at the page reached.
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
        host.tap(firstBook());
        if (shoot) {
            advance(0.15);
            save("shelf-opening-015");
            advance(0.15);
            save("shelf-opening-030");
        }
        advance(0.5);
        host::settle(host);
        screen = std::dynamic_pointer_cast<DUVOFolivo>(nav->topViewController());
        ASSERT_TRUE(screen);
        waitForLayout();
        advance(0.1);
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

    screen->goBack();
    advance(0.2);
    save("shelf-closing-020");
    advance(0.5);
    host::settle(host);
    EXPECT_EQ(nav->topViewController(), shelf);
    EXPECT_FALSE(tabs->tabBar()->isHidden()) << "the shelf shows the tab bar again";
    screen.reset();

    openFirstBook(false);
    EXPECT_EQ(shown(), reached);
}
