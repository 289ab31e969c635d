#include "platform/ui/AlertController.h"
#include "shellui/CoverImageCache.h"
#include "tests/platform/ui/UiTest.h"
#include "tests/shelf/ShelfFixture.h"

// Screenshots of the shelf, opened and looked at, with a few pixel probes
// where the look matters: the wood, a drawn cover, the edit panel.
class ShelfScreenshotTest : public ShelfFixture {
protected:
    // Books with covers drawn by the stand-in, a book without one, a text file.
    void storeShelf(int count)
    {
        static const char* titles[] = { "雾港来信", "长夜行舟", "青石巷", "北风之歌", "星河旧梦", "山海拾遗",
            "白塔镇", "归途", "纸上江湖", "月下书" };
        foundation::Value books = foundation::Value::array();
        for (int i = 0; i < count; ++i) {
            int id = 30001 + i;
            // The stand-in draws a cover from the name of a book it does not know.
            std::string link = i % 7 == 5 ? BookShelfCell::kDefaultCoverLink
                                          : "novels/" + percentEscaped(titles[i % 10]) + ".png";
            books.push_back(book(id, titles[i % 10], link, i % 4 == 1 ? 1 : 0));
        }
        storeBooks(books);
        if (count >= 3) {
            RCBookInfoManager::createWifiTranformTxtBookWithBookName(std::string("旅途随笔.txt"));
            waitForStoreWriters();
        }
    }
    // Waits (in real time) until every visible book whose cover has an
    // address shows it, then checks at once that each such cover hides its
    // book's title. Books with the default cover and text files keep theirs.
    void waitForCovers()
    {
        auto collection = shelf->shelfView()->collectionView();
        const auto placeholder = ui::Image::named("novel_cover_default");
        auto coverLink = [&](const ui::CollectionViewCell& cell) {
            auto at = collection->indexPathForCell(cell);
            const auto& link = shelf->shelfView()->book(std::size_t(at->row)).image_link;
            return link && link->is_string() && link->get<std::string>() != BookShelfCell::kDefaultCoverLink;
        };
        auto books = [&] {
            std::vector<std::shared_ptr<BookShelfCell>> found;
            for (auto& cell : collection->visibleCells()) {
                auto shelfCell = std::dynamic_pointer_cast<BookShelfCell>(cell);
                if (shelfCell && shelfCell->type == BookShelfCell::Book
                    && collection->indexPathForCell(*cell))
                    found.push_back(shelfCell);
            }
            return found;
        };
        std::string waiting;
        const auto shown = waitFor(
            [&] {
                host.advance(0);
                shelf->view()->window()->layoutIfNeeded();
                collection->layoutIfNeeded();
                waiting.clear();
                for (auto& cell : books())
                    if (coverLink(*cell) && cell->imageView()->image() == placeholder)
                        waiting += " " + cell->titleLable()->text();
                return !collection->visibleCells().empty() && waiting.empty();
            },
            "the visible books' covers");
        ASSERT_TRUE(shown) << "still without a cover:" << waiting;
        for (auto& cell : books())
            EXPECT_EQ(cell->titleLable()->isHidden(), coverLink(*cell))
                << cell->titleLable()->text()
                << (coverLink(*cell) ? ": the cover is shown with the title over it"
                                     : ": no cover, and the title is hidden");
        settle();
    }
    static std::string percentEscaped(const std::string& text)
    {
        static const char* hex = "0123456789ABCDEF";
        std::string out;
        for (unsigned char c : text)
            out += std::string("%") + hex[c >> 4] + hex[c & 15];
        return out;
    }
    static bool woody(int r, int g, int b) { return r > 100 && r > g + 25 && g > b + 15; }
};

TEST_F(ShelfScreenshotTest, shelvesWithNoneThreeAndFortyBooks)
{
    for (int count : { 0, 3, 40 }) {
        SCOPED_TRACE(count);
        storeShelf(count - (count == 40 ? 4 : 0));
        openShelf();
        waitForCovers();
        auto shot = shoot("shelf-" + std::to_string(count));
        // The back wall is wood wherever no book stands; the boards run under every row.
        EXPECT_GT(testsupport::inkedPixels(*shot, { 0, 200, 8, 300 }, 2, woody), 1000);
        EXPECT_TRUE(shelf->shelfView()->collectionView()->visibleDecorationView(
            BookShelfViewLayout::kDecorationViewKind, { 0, 2 }));
        shelf.reset(), nav.reset(), tabs.reset();
    }
}

TEST_F(ShelfScreenshotTest, editModeAndTheAddBookSheet)
{
    storeShelf(5);
    openShelf();
    waitForCovers();
    shelf->edit();
    host.tap(centerOfItem(1));
    settle();
    auto shot = shoot("shelf-edit");
    // The panel is dark over the bottom, and its delete button is red once a book is chosen.
    auto [r, g, b] = testsupport::rgbOf(shot->pixel(40 * 2, (667 - 27) * 2));
    EXPECT_GT(r, 200);
    EXPECT_LT(g, 120);
    shelf->complete();
    settle();
    shelf->shelfView()->collectionView()->setContentOffset({ 0, 200 });
    settle();
    int addItem = static_cast<int>(shelf->booksArray().size());
    ASSERT_TRUE(cellAt(addItem));
    host.tap(centerOfItem(addItem));
    settle();
    shoot("shelf-add-sheet");
    EXPECT_TRUE(host.findByText("导入书籍"));
    EXPECT_TRUE(host.findByText("WiFi传书"));
}
