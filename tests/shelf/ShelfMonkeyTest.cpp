#include "platform/host/Monkey.h"
#include "platform/ui/AlertController.h"
#include "tests/shelf/ShelfFixture.h"

// Random taps, drags and swipes on a shelf of 30 books, edit mode switched on
// and off along the way. The add sheet is closed as soon as it shows, so the
// run stays on the shelf (its pages have runs of their own).
TEST_F(ShelfFixture, monkeyOnTheShelfInAndOutOfEditMode)
{
    storeBooks(30);
    openShelf();
    host::MonkeyOptions options;
    options.seed = 11;
    options.events = 10000;
    options.check = [&](int event) {
        if (auto sheet = tabs->presentedViewController())
            if (auto alert = std::dynamic_pointer_cast<ui::AlertController>(sheet);
                alert && alert->title() == "导入书籍")
                tabs->dismissViewController(false);
        if (nav->viewControllers().size() > 1)
            nav->popToRootViewController(false);
        if (event % 700 == 350) {
            if (shelf->shelfView()->enableMultipleSelection())
                shelf->complete();
            else
                shelf->edit();
        }
        // Whatever happens, the shelf shows what the store holds.
        return shelf->shelfView()->bookCount() == shelf->booksArray().size()
            && shelf->booksArray().size() <= 30;
    };
    auto report = host::runMonkey(host, options);
    EXPECT_TRUE(report.ok) << report.failure;
    EXPECT_EQ(report.events, 10000);
    settle();
}
