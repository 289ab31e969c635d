// Edit mode, deletion and the add-book sheet of the shelf screen.
#include "shelf/DUVOBookshelfViewController.h"

#include "bookdata/DUVOWorkingFolderManager.h"
#include "bookdata/RCBookInfoManager.h"
#include "bookdata/RCChapterInfoManager.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "shelf/DUVOCloudBookManagerViewController.h"
#include "shelf/DUVORecentReadVCtrl.h"
#include "shelf/ShelfLinks.h"
#include "shellui/NavigationLook.h"
#include "shellui/WeakCall.h"
#include "wifitransfer/DUVOWifiTransferVCtrl.h"

#include <algorithm>
#include <set>
#include <system_error>

using foundation::Value;

// Enters edit mode from the bar button with nothing picked by this method. Multiple selection is
// switched on before the reload, so the cells are redrawn under the new mode. The left bar item
// goes away and the side menu pan is turned off until leaveEditMode puts both back.
void DUVOBookshelfViewController::edit()
{
    event("shelf_edit");
    m_shelfView->setEnableMultipleSelection(true);
    m_shelfView->reloadBookShelfView();
    setTabBarVisible(false, true, nullptr);
    showEditViewController();
    NavigationLook::setRightBarButtonItem(navigationItem(), completeBarButtonItem());
    NavigationLook::setLeftBarButtonItem(navigationItem(), nullptr);
    setSideMenuPan(false, true);
}

// Enters edit mode from a press on a book, with that book already selected. Otherwise it makes the
// same changes as edit(), plus a redraw of the pressed item and a refresh of the panel's counter.
void DUVOBookshelfViewController::longPressEditAtIndexPath(BookShelfView&, ui::IndexPath indexPath)
{
    event("shelf_press");
    m_shelfView->selectBookItemAtIndexPath(indexPath);
    m_shelfView->setEnableMultipleSelection(true);
    m_shelfView->reloadBookShelfView();
    // The full reload is only laid out on the next pass. Forcing it here means the cells exist
    // before the single item is reloaded, this time without animation.
    m_shelfView->collectionView()->layoutIfNeeded();
    m_shelfView->reloadBookShelfAtIndexPath({ indexPath }, false);
    setTabBarVisible(false, true, nullptr);
    showEditViewController();
    // Has to come after showEditViewController, which stores the panel: without a panel the
    // refresh returns at once and the pressed book would not be counted.
    refreshEditViewButton();
    setSideMenuPan(false, true);
    NavigationLook::setRightBarButtonItem(navigationItem(), completeBarButtonItem());
    NavigationLook::setLeftBarButtonItem(navigationItem(), nullptr);
}

// Brings the panel in line with the selection held by the shelf view, so it must run after that
// selection has changed. With 3 books and 2 selected the panel gets the number 2 and the
// choose-all title; selecting the third makes 3 == 3 and the title turns to cancel-all.
void DUVOBookshelfViewController::refreshEditViewButton()
{
    if (!m_editViewController)
        return;
    auto selected = static_cast<long>(m_shelfView->indexPathsForSelectedBooks().size());
    m_editViewController->updateDeleteBookNumber(selected);
    long books = static_cast<long>(bookCount());
    m_editViewController->updateSelectedAllButtonTitle(selected == books
            ? EditShelfViewController::kCancelAllTitle
            : EditShelfViewController::kChooseAllTitle);
}

// The button's title serves as the state: choose-all selects everything, and any other title
// clears the selection. refreshEditViewButton then sets the title that decides what the next tap
// does.
void DUVOBookshelfViewController::chooseAllBooksButtonDidClick(ui::Button& button)
{
    if (button.currentTitle() == EditShelfViewController::kChooseAllTitle) {
        event("shelf_chooseall");
        m_shelfView->selecteAllBooks();
    } else {
        event("shelf_cancelall");
        m_shelfView->deselectAllBooks();
    }
    refreshEditViewButton();
    m_shelfView->reloadBookShelfView();
}

void DUVOBookshelfViewController::showEditViewController()
{
    // A panel still sliding in is left to finish, so a quick second call does not put another one
    // on top of it.
    if (m_editViewController && m_editViewController->animating())
        return;
    auto panel = std::make_shared<EditShelfViewController>();
    auto& container = rootContainer();
    // Over the container's bottom edge, in the window: adding it to the tab
    // container's own view would lay the tab bar out again, back into sight.
    auto window = ui::Application::shared().keyWindow();
    std::shared_ptr<ui::View> host = window ? std::static_pointer_cast<ui::View>(window) : container.view();
    ui::Rect bounds = host->bounds();
    double width = ui::Screen::main().bounds().width();
    // Starts just below the host's bottom edge and slides up by its own height. In a host 800
    // high, a panel 50 high would move from y 800 to y 750.
    panel->view()->setFrame({ 0, bounds.maxY(), width, EditShelfViewController::kHeight });
    panel->setDelegate(weakAs<EditShelfViewControllerDelegate>());
    panel->updateChooseAllButtonWithBookNumber(static_cast<long>(bookCount()));
    // Blocks complete() and a repeated show until the slide has ended; the animation's completion
    // clears it.
    panel->setAnimating(true);
    m_editViewController = panel;
    // A panel over the container's bottom edge, with nothing dimmed or
    // blocked: the grid above it stays touchable.
    container.addChildViewController(panel);
    host->addSubview(panel->view());
    panel->didMoveToParentViewController(&container);
    std::weak_ptr<EditShelfViewController> weakPanel = panel;
    // The frame block captures locals by reference and so relies on being run before animate
    // returns. The completion runs later and reaches the panel through a weak reference instead.
    ui::View::animate(
        0.25,
        [&] {
            panel->view()->setFrame({ 0, bounds.maxY() - EditShelfViewController::kHeight, width,
                EditShelfViewController::kHeight });
        },
        weakCall(weakPanel, [](EditShelfViewController& p) { p.setAnimating(false); }));
}

// Slides the panel down by its own height and then takes it out of its parent. With no panel up it
// returns at once, and the completion is not called.
void DUVOBookshelfViewController::removeEditViewControllerWithcompletion(std::function<void()> completion)
{
    // The member is emptied before the slide starts, so refreshEditViewButton and a second removal
    // find no panel while the old one is still on its way out.
    auto panel = std::move(m_editViewController);
    m_editViewController.reset();
    if (!panel)
        return;
    panel->setAnimating(true);
    auto view = panel->view();
    ui::Rect f = view->frame();
    ui::View::animate(
        0.25,
        [&] {
            view->setFrame({ f.x(), f.y() + f.height(), f.width(), f.height() });
        },
        [panel, completion = std::move(completion)](bool) {
            panel->willMoveToParentViewController(nullptr);
            panel->view()->removeFromSuperview();
            panel->removeFromParentViewController();
            panel->setAnimating(false);
            if (completion)
                completion();
        });
}

// Undoes the bar items, the side menu pan and the multiple selection for both complete() and
// deleteChooseBooks. The panel and the tab bar are left to those callers, which bring the tab bar
// back at different moments.
void DUVOBookshelfViewController::leaveEditMode()
{
    NavigationLook::setLeftBarButtonItem(navigationItem(), personalCenterBarButtonItemEnableTouch(true));
    NavigationLook::setRightBarButtonItem(navigationItem(), editBarButtonItem());
    setSideMenuPan(true, false);
    m_shelfView->setEnableMultipleSelection(false);
}

void DUVOBookshelfViewController::complete()
{
    // A tap during the slide-in is dropped, so the panel is not removed in the middle of its own
    // animation.
    if (m_editViewController && m_editViewController->animating())
        return;
    event("shelf_complete");
    leaveEditMode();
    m_shelfView->reloadBookShelfData();
    m_shelfView->reloadBookShelfView();
    removeEditViewControllerWithcompletion(nullptr);
    // The tab bar returns while the panel is still sliding out; after a deletion it waits for the
    // slide to end.
    setTabBarVisible(true, true, nullptr);
}

// Only asks for confirmation. The selection is read here for the number in the title and read
// again by deleteChooseBooks once the user agrees.
void DUVOBookshelfViewController::deleteBooksButtonDidClick(ui::Button&)
{
    event("shelf_delete2");
    auto count = m_shelfView->indexPathsForSelectedBooks().size();
    auto sheet = ui::AlertController::make(
        "删除所选" + std::to_string(count) + "本作品", "", ui::AlertControllerStyle::ActionSheet);
    sheet->addAction({ "取消", ui::AlertActionStyle::Cancel, nullptr });
    sheet->addAction({ "删除", ui::AlertActionStyle::Destructive,
        weakCall(weakSelf(), &DUVOBookshelfViewController::deleteChooseBooks) });
    rootContainer().presentViewController(sheet, true);
}

// Removes the selected books in three steps: the array behind the shelf, then the grid, and in the
// grid's completion the files and the database records.
void DUVOBookshelfViewController::deleteChooseBooks()
{
    event("shelf_delete");
    auto selected = m_shelfView->indexPathsForSelectedBooks();
    // Rows are looked up by index, so the order in which books were selected does not matter. With
    // books A, B, C, D and rows 1 and 3 selected, deleted becomes B, D and kept becomes A, C, both
    // in shelf order.
    std::set<int> gone;
    for (const auto& path : selected)
        gone.insert(path.row);
    Value deleted = Value::array(), kept = Value::array();
    const Value& books = booksArray();
    for (std::size_t i = 0; i < books.size(); ++i)
        (gone.count(static_cast<int>(i)) ? deleted : kept).push_back(books[i]);
    // Comes after the split, because books refers to the array replaced here, and before the grid
    // is told to drop the same rows.
    setBooksArray(std::move(kept));

    auto weak = weakSelf();
    // The deleted books are captured by value and the page only weakly, so files and records are
    // cleaned up even if the page has gone by then; only the redraw at the end needs it.
    m_shelfView->deleteBooksAtIndexPaths(selected, [weak, deleted] {
        std::vector<std::string> ids, names;
        for (const auto& book : deleted) {
            // A string bookId decides and the name is then not looked at. A book without one, or
            // with a number in its place, is handled by its bookName.
            auto id = book.find("bookId");
            if (id != book.end() && id->is_string()) {
                removeBookFromLocalFileWithBookID(id->get<std::string>());
                ids.push_back(id->get<std::string>());
                continue;
            }
            auto name = book.find("bookName");
            if (name != book.end() && name->is_string()) {
                removeBookFromLocalFileWithBookName(name->get<std::string>());
                names.push_back(name->get<std::string>());
            }
        }
        RCBookInfoManager::deleteBookByIDs(ids);
        RCChapterInfoManager::deleteChaptersWithBookIDs(ids);
        RCBookInfoManager::deleteBookByNames(names);
        if (auto self = weak.lock()) {
            self->m_shelfView->setEnableMultipleSelection(false);
            self->m_shelfView->reloadBookShelfView();
        }
    });
    leaveEditMode();
    removeEditViewControllerWithcompletion(weakCall(
        weak, [](DUVOBookshelfViewController& self) { self.setTabBarVisible(true, true, nullptr); }));
}

void DUVOBookshelfViewController::removeBookFromLocalFileWithBookID(const std::string& bookId)
{
    // Only a plain id names a folder, and only one directly inside Documents/Book.
    if (!DUVOWorkingFolderManager::isSafePathComponent(bookId))
        return;
    auto& folders = DUVOWorkingFolderManager::defaultManager();
    auto path = folders.bookPathWithBookID(bookId);
    if (path.empty() || path.parent_path().lexically_normal() != folders.bookFolderPath().lexically_normal())
        return;
    // The error code overload does not throw, and a folder that is not there is no error. The
    // caller carries on with the next book and the records either way.
    std::error_code error;
    std::filesystem::remove_all(path, error); // a link is removed, never followed
}

// A book known only by name is a single file, not a folder, hence remove instead of remove_all. A
// missing file has no regular-file status and ends at the check below.
void DUVOBookshelfViewController::removeBookFromLocalFileWithBookName(const std::string& bookName)
{
    if (!DUVOWorkingFolderManager::isSafePathComponent(bookName))
        return;
    auto path = DUVOWorkingFolderManager::defaultManager().bookPathWithBookName(bookName);
    std::error_code error;
    // Only a regular file: never a folder, never through a link.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error)))
        return;
    std::filesystem::remove(path, error);
}

void DUVOBookshelfViewController::addNewBook()
{
    auto sheet = ui::AlertController::make("导入书籍", "", ui::AlertControllerStyle::ActionSheet);
    auto weak = weakSelf();
    sheet->addAction({ "最近阅读", ui::AlertActionStyle::Default, [weak] {
                          event("shelf_add_history");
                          if (auto self = weak.lock())
                              self->pushFromAddSheet(std::make_shared<DUVORecentReadVCtrl>());
                      } });
    sheet->addAction({ "云书架", ui::AlertActionStyle::Default, [weak] {
                          event("shelf_add_cloud");
                          // Kept as a callback because the login step may answer later: the page
                          // is locked again at that moment, and nothing opens if it has gone or
                          // the answer is false. Without a login handler it is called directly
                          // with true.
                          auto open = [weak](bool ok) {
                              auto self = weak.lock();
                              if (self && ok)
                                  self->pushFromAddSheet(
                                      std::make_shared<DUVOCloudBookManagerViewController>());
                          };
                          if (auto& login = ShelfLinks::shared().loginOrRegister)
                              login(open);
                          else
                              open(true);
                      } });
    sheet->addAction({ "WiFi传书", ui::AlertActionStyle::Default, [weak] {
                          event("shelf_add_wifi");
                          if (auto self = weak.lock())
                              self->pushFromAddSheet(std::make_shared<DUVOWifiTransferVCtrl>());
                      } });
    sheet->addAction({ "取消", ui::AlertActionStyle::Cancel, nullptr });
    // The sheet goes on the key window's root controller when there is one, otherwise on the root
    // container.
    auto window = ui::Application::shared().keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    (root ? *root : rootContainer()).presentViewController(sheet, true);
}

// Shared by the three import pages. The bar image, the delegate and the hidden tab bar are set
// before the push, since the transition depends on them.
void DUVOBookshelfViewController::pushFromAddSheet(std::shared_ptr<ui::ViewController> page)
{
    auto* nav = navigationController();
    if (!nav || !page)
        return;
    nav->navigationBar()->setBackgroundImage(nullptr);
    // The standard slide for these pages, there and back.
    nav->setDelegate({});
    page->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(page, true);
}
