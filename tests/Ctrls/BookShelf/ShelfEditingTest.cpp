/*
 * Takes one shelf through edit mode by taps and checks that the panel's titles, the cells and the
 * tab bar keep up with the selection. The steps depend on their order, as each tap starts from the
 * selection the last one left.
 */
#include "bookdata/DUVOWorkingFolderManager.h"
#include "bookdata/RCChapterInfoManager.h"
#include "platform/ui/AlertController.h"
#include "tests/Ctrls/BookShelf/ShelfFixture.h"

#include <fstream>

class ShelfEditingTest : public ShelfFixture {
protected:
    // Null once complete() has ended edit mode, so the two title helpers below may be called only
    // while editing.
    std::shared_ptr<EditShelfViewController> panel() { return shelf->editViewController(); }
    std::string deleteTitle() { return panel()->deleteButton()->currentTitle(); }
    std::string chooseAllTitle() { return panel()->seletedAllButton()->currentTitle(); }
};

TEST_F(ShelfEditingTest, editModeSelectsChoosesAllAndCancels)
{
    storeBooks(4);
    openShelf();
    shelf->edit();
    settle();
    ASSERT_TRUE(panel());
    EXPECT_EQ(deleteTitle(), "删除(0)");
    EXPECT_FALSE(panel()->deleteButton()->isEnabled());
    EXPECT_FALSE(shelf->tabBarIsVisible())
        << tabs->tabBar()->frame().y() << " " << shelf->view()->frame().maxY();
    // The four stored books take items 0 to 3, which leaves item 4 for the add cell.
    EXPECT_TRUE(cellAt(4)->isHidden()) << "the add cell hides in edit mode";

    host.tap(centerOfItem(1));
    host.tap(centerOfItem(3));
    settle();
    EXPECT_EQ(deleteTitle(), "删除(2)");
    EXPECT_TRUE(panel()->deleteButton()->isEnabled());
    EXPECT_TRUE(cellAt(1)->isChoosed());
    EXPECT_FALSE(cellAt(1)->maskView()->isHidden());

    host.tap(*panel()->seletedAllButton()); // "全选"
    settle();
    EXPECT_EQ(deleteTitle(), "删除(4)");
    EXPECT_EQ(chooseAllTitle(), "取消");
    EXPECT_EQ(shelf->shelfView()->indexPathsForSelectedBooks().size(), 4u);

    // The same button now clears the selection, from 4 to 0, and the panel stays up until
    // complete().
    host.tap(*panel()->seletedAllButton()); // "取消"
    settle();
    EXPECT_EQ(deleteTitle(), "删除(0)");
    EXPECT_EQ(chooseAllTitle(), "全选");

    shelf->complete();
    settle();
    EXPECT_FALSE(panel());
    EXPECT_TRUE(shelf->tabBarIsVisible());
    EXPECT_FALSE(shelf->shelfView()->enableMultipleSelection());
    EXPECT_FALSE(cellAt(4)->isHidden());
}
