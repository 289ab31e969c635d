// Fixture for the shelf: a fresh home and store, the stand-in book service on
// loopback, the manual clock, and the shelf screen inside a navigation
// controller inside a tab bar controller in the headless host's key window.
#pragma once

#include "bookdata/RCBookInfoManager.h"
#include "bookdata/RCCoreDataManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/host/HeadlessHost.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "shelf/DUVOBookshelfViewController.h"
#include "shelf/ShelfLinks.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "tests/bookdata/BookStoreTest.h"
#include "tests/platform/ui/UiTest.h"
#include "tests/shelf/ShelfInTabs.h"
#include "tests/support/BookServiceFixture.h"

#include <atomic>
#include <string>

class ShelfFixture : public testsupport::BookServiceFixture, protected ShelfInTabs {
protected:
    void SetUp() override
    {
        // The base is set up first and torn down last, so what it provides outlasts the shelf and
        // window used here.
        BookServiceFixture::SetUp();
        testsupport::usePhoneScreen();
        RCCoreDataManager::defaultManager();
        ShelfLinks::shared().reset();
        window = host.keyWindow();
    }
    void TearDown() override
    {
        // Pending writes must end before anything is taken down, or a late one could land after
        // the base fixture has gone.
        waitForStoreWriters();
        ShelfLinks::shared().reset();
        dropShelf();
        window.reset();
        ui::Application::shared().reset();
        BookServiceFixture::TearDown();
    }

    // A server book dictionary as the shelf sync sends it.
    static foundation::Value book(
        int id, const std::string& title, const std::string& link = "", int isNew = 0)
    {
        // Book 3 gets url_id 60003, so the two ids of a book differ and cannot stand in for each
        // other unnoticed.
        return foundation::Value { { "id", id }, { "url_id", 60000 + id }, { "title", title },
            { "author", "作者" }, { "image_link", link }, { "is_new", isNew },
            { "latest_chapter", "第一章" } };
    }
    void storeBooks(const foundation::Value& books)
    {
        RCBookInfoManager::createBooksWithParams(books);
        waitForStoreWriters();
    }
    void storeBooks(int count, int firstId = 1)
    {
        static const char* titles[] = { "雾港来信", "长夜行舟", "青石巷", "北风之歌", "星河旧梦", "山海拾遗",
            "白塔镇", "归途", "纸上江湖", "月下书" };
        foundation::Value books = foundation::Value::array();
        // Ids count up from firstId and titles repeat after ten books. Every fourth book is marked
        // new, starting with the second: i = 1, 5, 9.
        for (int i = 0; i < count; ++i)
            books.push_back(book(firstId + i, titles[i % 10], "", i % 4 == 1 ? 1 : 0));
        storeBooks(books);
    }

    // The shelf in its tab and navigation stack, laid out.
    void openShelf()
    {
        putShelfInTabs(*window);
        host.advance(0);
        settle();
    }
    // Lets animations end and queued work run.
    void settle(double seconds = 1)
    {
        // The order matters: layout comes first so that time passes over current frames, then the
        // queued work is drained. That work may change the screen again, hence the step of zero
        // length and the second layout before the caller reads anything.
        window->layoutIfNeeded();
        host.advance(seconds);
        foundation::RunLoop::drain();
        host.advance(0);
        window->layoutIfNeeded();
    }
    std::shared_ptr<ui::Image> shoot(const std::string& name)
    {
        auto shot = host.screenshot();
        EXPECT_TRUE(shot->writePng(home() / (name + ".png")));
        // The picture always goes to the test's home; setting SHELF_SHOTS to a directory adds a
        // second copy there under the same name.
        if (const char* dir = std::getenv("SHELF_SHOTS")) {
            EXPECT_TRUE(shot->writePng(std::filesystem::path(dir) / (name + ".png")));
        }
        return shot;
    }
    std::shared_ptr<BookShelfCell> cellAt(int item)
    {
        // Both layouts bring the cells up to date before the lookup. The result is null if the
        // item has no cell or its cell is of another type.
        window->layoutIfNeeded();
        shelf->shelfView()->collectionView()->layoutIfNeeded();
        return std::dynamic_pointer_cast<BookShelfCell>(
            shelf->shelfView()->collectionView()->cellForItem({ 0, item }));
    }
    ui::Point centerOfItem(int item)
    {
        auto cell = cellAt(item);
        // An item without a cell gives a default point, not an error, so assert cellAt() first
        // where the tap must hit.
        return cell ? host.centerOf(*cell) : ui::Point {};
    }

    host::HeadlessHost host;
    std::shared_ptr<ui::Window> window;
};
