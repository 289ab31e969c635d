/*
 * Shows the books of a cloud shelf in a table, imports one at a tap and deletes by swipe or in an
 * edit mode. initCloudData fills m_booksArray from the server's reply, and cellForRow combines a
 * row of it with m_allBooks, the ids already on the device, to set up a cell. Cells report taps
 * through their delegate, while the selection lives in the model's isSelected and so outlives cell
 * reuse. Both ways of deleting meet in deleteSelectedCellsWithIndexPaths, which asks first, sends
 * the request and drops the rows only after a successful reply.
 */
#include "shelf/DUVOCloudBookManagerViewController.h"

#include "bookdata/DUVONetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "bookdata/DUVOResponse.h"
#include "bookdata/RCBookInfoManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Queue.h"
#include "platform/net/HttpError.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Window.h"
#include "shelf/BookShelfCell.h"
#include "shelf/DUVOBookshelfViewController.h"
#include "shelf/ShelfLinks.h"
#include "shell/Commons.h"
#include "shellui/CoverImageCache.h"
#include "shellui/NavigationLook.h"
#include "shellui/PageHelpers.h"
#include "shellui/WeakCall.h"

using foundation::Value;

namespace {

// Turns an optional JSON value into display text. Missing and null give an empty string, a string
// comes without quotes, and anything else is written as JSON, so the number 12 becomes "12".
std::string text(const std::optional<Value>& value)
{
    if (!value || value->is_null())
        return {};
    return value->is_string() ? value->get<std::string>() : value->dump();
}

} // namespace

// ---- Cell ----

std::shared_ptr<CloudBookManagerCell> CloudBookManagerCell::make(const std::string& reuseIdentifier)
{
    // The cell is assembled here and not in the constructor, because the button handlers below
    // need a weak pointer to it, which exists only once a shared pointer owns the cell.
    auto cell = std::make_shared<CloudBookManagerCell>(reuseIdentifier);
    cell->build();
    auto content = cell->contentView();
    // The cover has a fixed place and gets its frame right away. The labels, buttons and line
    // depend on the cell's width or edit state and are placed in layoutSubviews.
    cell->m_cover = std::make_shared<ui::ImageView>(ui::Rect { 15, 12, 57, 76 });
    cell->m_cover->setImage(ui::Image::named("cloud_default_book"));
    cell->m_cover->setContentMode(ui::ContentMode::ScaleToFill);
    ui::Shadow shadow;
    shadow.color = ui::Color::rgb(200, 200, 200);
    shadow.offset = { 1.5, 0 };
    shadow.opacity = 0.7;
    shadow.radius = 1;
    cell->m_cover->setShadow(shadow);
    content->addSubview(cell->m_cover);
    auto label = [&](double size, ui::Color color) {
        auto l = std::make_shared<ui::Label>();
        l->setFont(ui::Font::systemFont(size));
        l->setTextColor(color);
        content->addSubview(l);
        return l;
    };
    cell->m_title = label(16, ui::Color::rgb(51, 51, 51));
    cell->m_author = label(13, ui::Color::rgb(120, 120, 120));
    cell->m_latest = label(13, ui::Color::rgb(120, 120, 120));
    cell->m_import = ui::Button::make();
    cell->m_import->setTitleColor(ui::Color::rgb(237, 148, 75), ui::ControlStateNormal);
    cell->m_import->setTitleColor(ui::Color::rgb(170, 170, 170), ui::ControlStateDisabled);
    cell->m_import->titleLabel()->setFont(ui::Font::systemFont(14));
    content->addSubview(cell->m_import);
    cell->m_choose = ui::Button::make();
    cell->m_choose->setImage(ui::Image::named("uncheck_cloud"), ui::ControlStateNormal);
    cell->m_choose->setHidden(true);
    content->addSubview(cell->m_choose);
    cell->m_lineView = std::make_shared<ui::View>();
    cell->m_lineView->setBackgroundColor(ui::Color::rgb(235, 235, 235));
    content->addSubview(cell->m_lineView);
    // The cell owns its buttons, so a strong reference in their handlers would form a cycle and
    // the cell would never be freed.
    std::weak_ptr<CloudBookManagerCell> weak = cell;
    cell->m_import->addTarget(
        weak,
        [](CloudBookManagerCell& self) {
            if (auto d = self.m_delegate.lock())
                d->downLoadCloudBookToShelfCell(self);
        },
        ui::ControlEventTouchUpInside);
    cell->m_choose->addTarget(weak, &CloudBookManagerCell::chooseCell, ui::ControlEventTouchUpInside);
    // Gives a new cell its import title and background. It uses m_import, so it cannot move above
    // the button's creation.
    cell->setIsDownLoadToShelf(false);
    return cell;
}

CloudBookManagerCell::CloudBookManagerCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier)
{
}

// Stores the flag and asks for a layout; layoutSubviews then picks the matching checkbox image.
void CloudBookManagerCell::setIsCellSelected(bool selected)
{
    m_selected = selected;
    setNeedsLayout();
}

// Switches the button between an import offer and a disabled "已导入" mark. Both branches set the
// enabled flag and the background, so a recycled cell can change in either direction.
void CloudBookManagerCell::setIsDownLoadToShelf(bool downloaded)
{
    m_downloaded = downloaded;
    if (!downloaded) {
        m_import->setEnabled(true);
        m_import->setTitle("导入", ui::ControlStateNormal);
        if (auto image = ui::Image::named("btn_cloud_normal"))
            m_import->setBackgroundImage(image->resizable({ 4, 4, 4, 4 }), ui::ControlStateNormal);
    } else {
        m_import->setEnabled(false);
        m_import->setTitle("已导入", ui::ControlStateDisabled);
        m_import->setBackgroundImage(nullptr, ui::ControlStateNormal);
    }
}

// Handles a tap on the checkbox itself. The image is swapped at once, and the delegate call lets
// the page copy the new state into its model; a tap on the rest of the row goes through
// didSelectRow.
void CloudBookManagerCell::chooseCell()
{
    m_selected = !m_selected;
    m_choose->setImage(
        ui::Image::named(m_selected ? "check_bookshelf" : "uncheck_cloud"), ui::ControlStateNormal);
    if (auto d = m_delegate.lock())
        d->cellSelectionState(*this, m_selected);
}

// Fills in the texts and the cover. Author and latest chapter are written only when present, so it
// counts on prepareForReuse having blanked what the previous book left. A book with isTushu set
// gets no latest-chapter line.
void CloudBookManagerCell::configureCellData(const BookModal& book)
{
    m_title->setText(text(book.title));
    if (book.author && !book.author->is_null())
        m_author->setText("作者: " + text(book.author));
    if (!book.isTushu && book.latest_chapter && !book.latest_chapter->is_null())
        m_latest->setText("最新章节: " + text(book.latest_chapter));
    if (auto address = BookShelfCell::coverAddress(book.image_link))
        CoverImageCache::shared().setImage(m_cover, *address, ui::Image::named("cloud_default_book"));
    else
        m_cover->setImage(ui::Image::named("cloud_default_book"));
}

void CloudBookManagerCell::prepareForReuse()
{
    ui::TableViewCell::prepareForReuse();
    m_selected = false;
    isEdit = false;
    m_latest->setText("");
    m_author->setText("");
    // A cover still loading for the previous book could otherwise arrive late and appear beside
    // the next one.
    CoverImageCache::shared().cancel(*m_cover);
}

void CloudBookManagerCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    double width = contentView()->bounds().width();
    // The texts leave 95 points free on the right for the button. In a cell 375 wide they run from
    // 85 to 280, the import button from 294 to 360 and the checkbox from 328 to 360.
    m_title->setFrame({ 85, 14, width - 85 - 95, 22 });
    m_author->setFrame({ 85, 42, width - 85 - 95, 18 });
    m_latest->setFrame({ 85, 64, width - 85 - 95, 18 });
    m_import->setFrame({ width - 15 - 66, (kHeight - 30) / 2, 66, 30 });
    m_choose->setFrame({ width - 15 - 32, (kHeight - 32) / 2, 32, 32 });
    m_lineView->setFrame({ 15, kHeight - 0.5, width - 15, 0.5 });
    // The import button and the checkbox share the right-hand side, and isEdit decides which of
    // them is shown. Starting from the current state lets a new layout take over a fade that is
    // still running.
    ui::View::animate(0.2, 0, ui::AnimationOptionBeginFromCurrentState, [&] {
        m_import->setAlpha(isEdit ? 0 : 1);
        m_choose->setAlpha(isEdit ? 1 : 0);
    });
    m_import->setHidden(isEdit);
    m_choose->setHidden(!isEdit);
    // setIsCellSelected only stores its flag, so the image has to be chosen here.
    if (isEdit)
        m_choose->setImage(
            ui::Image::named(m_selected ? "check_bookshelf" : "uncheck_cloud"), ui::ControlStateNormal);
}

// ---- Page ----

DUVOCloudBookManagerViewController::DUVOCloudBookManagerViewController()
{
    setHidesBottomBarWhenPushed(true);
}

std::weak_ptr<DUVOCloudBookManagerViewController> DUVOCloudBookManagerViewController::weakSelf()
{
    // shared_from_this needs a shared pointer that already owns the page, so this cannot be called
    // from the constructor.
    return std::static_pointer_cast<DUVOCloudBookManagerViewController>(shared_from_this());
}

// Rebuilds the set of book ids on the device, which cellForRow checks to mark rows as imported. It
// starts from empty, so removed books drop out too; books without an id are skipped, and no list
// at all leaves the set empty.
void DUVOCloudBookManagerViewController::readDeviceShelf()
{
    m_allBooks.clear();
    if (auto books = RCBookInfoManager::getAllBooks())
        for (const auto& book : *books)
            if (auto id = book->stringValue("bookID"); id && !id->empty())
                m_allBooks.insert(*id);
}

void DUVOCloudBookManagerViewController::viewDidLoad()
{
    DUVOVCtrl::viewDidLoad();
    auto weak = weakSelf();
    // When a book is added, the device ids are read again and the table redrawn, which turns the
    // row's import button into its imported mark. The work moves to the main queue because it
    // touches the table, and the page is held weakly so the observer does not keep it alive.
    m_importObserver = foundation::NotificationCenter::defaultCenter().addObserver(
        RCBookInfoManager::kAddNewBookSuccessedNotification, [weak](const foundation::Notification&) {
            foundation::Queue::main().async([weak] {
                if (auto self = weak.lock()) {
                    self->readDeviceShelf();
                    self->m_tableView->reloadData();
                }
            });
        });
    auto self = weak.lock();
    m_tableView = std::make_shared<ui::TableView>(view()->bounds(), ui::TableViewStyle::Plain);
    m_tableView->registerCell(
        kCellIdentifier, [](const std::string& id) { return CloudBookManagerCell::make(id); });
    // An empty footer stops a plain table from drawing separators for unused rows below the last
    // book.
    m_tableView->setTableFooterView(std::make_shared<ui::View>(ui::Rect { 0, 0, 0, 0 }));
    m_tableView->setSeparatorColor(ui::Color::rgb(235, 235, 235));
    m_tableView->setRowHeight(CloudBookManagerCell::kHeight);
    // The pointer shares the page's existing ownership count while pointing at its data source
    // base. A shared pointer made from the bare address would count separately and delete the page
    // a second time.
    m_tableView->setDataSource(
        std::shared_ptr<ui::TableViewDataSource>(self, static_cast<ui::TableViewDataSource*>(this)));
    m_tableView->setDelegate(
        std::shared_ptr<ui::TableViewDelegate>(self, static_cast<ui::TableViewDelegate*>(this)));
    view()->addSubview(m_tableView);
    // The ids are read before the cloud list is requested, so the rows can be marked as soon as
    // they arrive.
    readDeviceShelf();
    NavigationLook::customNavigationTitle(*this, kTitle);
    m_isEdit = false;
    m_rightBarButtonItem = NavigationLook::customNavigationBackButton(*this, "", "",
        weakCall(weak, &DUVOCloudBookManagerViewController::edit), 1, "编辑", 16, "#ed944b", "#b66f35");
    // The real button is found by tag inside the bar item's custom view and may stay null. Its
    // title later tells edit() and didSelectRow which mode the page is in.
    if (auto custom = m_rightBarButtonItem ? m_rightBarButtonItem->customView() : nullptr)
        m_editButton
            = std::dynamic_pointer_cast<ui::Button>(custom->viewWithTag(NavigationLook::kEditButtonTag));
    initCloudData();
}

// Closes a row left open by a swipe. The table is checked because it exists only once viewDidLoad
// has run.
void DUVOCloudBookManagerViewController::viewWillDisappear(bool animated)
{
    DUVOVCtrl::viewWillDisappear(animated);
    if (m_tableView)
        m_tableView->endSwipeEditing(false);
}

// Cancels the cloud shelf request before leaving the page.
void DUVOCloudBookManagerViewController::back()
{
    DUVONetworkAPIClient::sharedClient().cancelCloudShelfOperation();
    DUVOVCtrl::back();
}

// Loads the cloud list once, from viewDidLoad. Without a network it shows a tip and sends nothing;
// otherwise the loading view stays up until the reply and comes down before success or failure is
// looked at.
void DUVOCloudBookManagerViewController::initCloudData()
{
    if (!Commons::isNetworkReachability()) {
        PageHelpers::showTipsLableWithTitle(*this, "无网络连接", 1);
        return;
    }
    PageHelpers::showNetworkLoading(*this);
    auto weak = weakSelf();
    DUVONetworkAPIClient::sharedClient().startPublicRequest(
        DUVORequest::getDefaultData(), [weak](std::shared_ptr<DUVOResponse> response) {
            auto self = weak.lock();
            if (!self)
                return;
            PageHelpers::hideNetworkLoading(*self);
            const Value* reply = response ? response->objectData() : nullptr;
            if (response && response->retCode() == 1) {
                // The old list is cleared on success even if the reply holds no books, so an empty
                // shelf ends in the empty tip instead of stale rows.
                self->m_booksArray.clear();
                auto data = reply ? reply->find("data") : Value::const_iterator();
                if (reply && data != reply->end() && data->is_object()) {
                    // The two lists are joined, "yc" first: two books there and one in "ts" become
                    // rows 0, 1 and 2. isTushu records the origin, which later decides the id used
                    // for deletion and the type passed to the import.
                    auto yc = data->find("yc");
                    if (yc != data->end() && yc->is_array())
                        for (const auto& book : *yc) {
                            auto model = BookModal::initModalWithParams(book);
                            model.isTushu = false;
                            self->m_booksArray.push_back(model);
                        }
                    auto ts = data->find("ts");
                    if (ts != data->end() && ts->is_array())
                        for (const auto& book : *ts) {
                            auto model = BookModal::initModalWithParams(book);
                            model.isTushu = true;
                            self->m_booksArray.push_back(model);
                        }
                }
                self->m_tableView->reloadData();
                if (self->m_booksArray.empty())
                    PageHelpers::showTipsLableWithTitle(*self, kEmptyTip, 0);
                return;
            }
            // On failure m_booksArray and the table stay as they were. A timeout has its own text;
            // other failures show the server's description, or an empty text if there is none.
            if (response && response->error() && response->error()->code == net::kErrorTimedOut) {
                PageHelpers::showTipsLableWithTitle(*self, "请求超时", 1);
                return;
            }
            PageHelpers::showTipsLableWithTitle(*self, response ? response->descText().value_or("") : "", 0);
        });
}

int DUVOCloudBookManagerViewController::numberOfRows(ui::TableView&, int)
{
    return static_cast<int>(m_booksArray.size());
}

std::shared_ptr<ui::TableViewCell> DUVOCloudBookManagerViewController::cellForRow(
    ui::TableView& table, ui::IndexPath indexPath)
{
    auto cell = std::static_pointer_cast<CloudBookManagerCell>(table.dequeueReusableCell(kCellIdentifier));
    // For a row past the end of the list the cell is returned without being filled in.
    if (!cell || indexPath.row >= static_cast<int>(m_booksArray.size()))
        return cell;
    const auto& book = m_booksArray[static_cast<std::size_t>(indexPath.row)];
    cell->setIsDownLoadToShelf(book.bookId && m_allBooks.count(*book.bookId));
    cell->configureCellData(book);
    // isEdit is a plain field that triggers nothing. The next call requests the layout that reads
    // both the mode and the selection.
    cell->isEdit = m_isEdit;
    cell->setIsCellSelected(book.isSelected);
    cell->setDelegate(std::shared_ptr<CloudBookManagerCellDelegate>(
        shared_from_this(), static_cast<CloudBookManagerCellDelegate*>(this)));
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    return cell;
}

// One bar button plays two parts. While its title is "编辑" it enters edit mode; under any other
// title it collects the selected rows and offers to delete them. A null button also takes the
// first branch, so the code below can use it unchecked.
void DUVOCloudBookManagerViewController::edit()
{
    if (!m_editButton || m_editButton->currentTitle() != "编辑") {
        std::vector<ui::IndexPath> chosen;
        for (std::size_t i = 0; i < m_booksArray.size(); ++i)
            if (m_booksArray[i].isSelected)
                chosen.push_back({ 0, static_cast<int>(i) });
        DUVOBookshelfViewController::event("cloud_complete");
        deleteSelectedCellsWithIndexPaths(chosen, false);
        return;
    }
    DUVOBookshelfViewController::event("cloud_edit");
    // Set before the reload, because cellForRow copies it into the cells.
    m_isEdit = true;
    m_tableView->endSwipeEditing(false);
    m_tableView->reloadData();
    m_leftBarButtonItem = NavigationLook::customNavigationBackButton(*this, "", "",
        weakCall(weakSelf(), &DUVOCloudBookManagerViewController::cancel), 0, "取消", 16, "#ed944b",
        "#b66f35");
    m_editButton->setTitle("删除", ui::ControlStateNormal);
    m_editButton->setTitleColor(ui::Color::rgb(207, 49, 37), ui::ControlStateNormal);
    m_editButton->setTitleColor(ui::Color::rgb(255, 70, 55), ui::ControlStateHighlighted);
    m_editButton->setTitleColor(ui::Color::rgb(242, 199, 196), ui::ControlStateDisabled);
    // Nothing is selected yet, so deletion starts disabled; updateDeleteButton enables it with the
    // first tick.
    m_editButton->setEnabled(false);
}

void DUVOCloudBookManagerViewController::cancel()
{
    DUVOBookshelfViewController::event("cloud_cancel");
    // The flags are cleared before endEditMode reloads the table, so the cells do not come back
    // with old ticks.
    for (auto& book : m_booksArray)
        book.isSelected = false;
    endEditMode();
}

// Restores the back arrow and the edit button and redraws the rows without checkboxes. It leaves
// isSelected alone: cancel() clears it beforehand, and after a deletion this runs only once the
// list is empty.
void DUVOCloudBookManagerViewController::endEditMode()
{
    m_isEdit = false;
    m_tableView->reloadData();
    m_leftBarButtonItem = NavigationLook::customNavigationBackButton(*this, "mine_list_back_icon_normal",
        "mine_list_back_icon_press", weakCall(weakSelf(), &DUVOCloudBookManagerViewController::back), 0, "",
        16, "#FFFFFF", "#FFFFFF");
    if (m_editButton) {
        m_editButton->setTitle("编辑", ui::ControlStateNormal);
        m_editButton->setTitleColor(ui::Color::rgb(237, 148, 75), ui::ControlStateNormal);
        m_editButton->setEnabled(true);
    }
}

// Enables deletion while at least one book is selected. Outside edit mode it does nothing, which
// matters because a swipe deletion ends here too and the same button must then stay usable as the
// edit button.
void DUVOCloudBookManagerViewController::updateDeleteButton()
{
    if (!m_isEdit || !m_editButton)
        return;
    bool any = false;
    for (const auto& book : m_booksArray)
        any = any || book.isSelected;
    m_editButton->setEnabled(any);
}

// Outside edit mode a tap on a row does nothing. In edit mode it flips the state in two places:
// the cell for display, and the model, which is what deletion and later redraws read.
void DUVOCloudBookManagerViewController::didSelectRow(ui::TableView& table, ui::IndexPath indexPath)
{
    if (!m_editButton || m_editButton->currentTitle() == "编辑")
        return;
    auto cell = std::dynamic_pointer_cast<CloudBookManagerCell>(table.cellForRow(indexPath));
    if (!cell || indexPath.row >= static_cast<int>(m_booksArray.size()))
        return;
    bool selected = !cell->isCellSelected();
    cell->setIsCellSelected(selected);
    if (selected)
        DUVOBookshelfViewController::event("cloud_select");
    m_booksArray[static_cast<std::size_t>(indexPath.row)].isSelected = selected;
    updateDeleteButton();
}

void DUVOCloudBookManagerViewController::cellSelectionState(CloudBookManagerCell& cell, bool selected)
{
    // The row is asked from the table at the time of the tap, not remembered by the cell, since
    // deletions shift the rows. The cell may no longer have one, hence the optional.
    if (auto path = m_tableView->indexPathForCell(cell);
        path && path->row < static_cast<int>(m_booksArray.size())) {
        m_booksArray[static_cast<std::size_t>(path->row)].isSelected = selected;
        updateDeleteButton();
    }
}

// Hands the book to the import handler, with type 1 for a tushu book and 0 otherwise. The button
// is not changed here: it turns to imported once the added-book notification makes the page read
// the device shelf again.
void DUVOCloudBookManagerViewController::downLoadCloudBookToShelfCell(CloudBookManagerCell& cell)
{
    DUVOBookshelfViewController::event("cloud_import");
    auto path = m_tableView->indexPathForCell(cell);
    if (!path || path->row >= static_cast<int>(m_booksArray.size()))
        return;
    const auto& book = m_booksArray[static_cast<std::size_t>(path->row)];
    if (auto& import = ShelfLinks::shared().importCloudBook; import && book.bookId)
        import(*book.bookId, book.isTushu ? 1 : 0);
}

// A swipe deletes exactly one row, with the same confirmation and request as edit mode.
void DUVOCloudBookManagerViewController::commitEditingStyle(
    ui::TableView&, ui::TableViewCellEditingStyle, ui::IndexPath indexPath)
{
    deleteSelectedCellsWithIndexPaths({ indexPath }, true);
}

void DUVOCloudBookManagerViewController::deleteSelectedCellsWithIndexPaths(
    const std::vector<ui::IndexPath>& indexPaths, bool isBySlide)
{
    if (indexPaths.empty())
        return;
    auto alert = ui::AlertController::make("", "删除所选" + std::to_string(indexPaths.size()) + "本作品");
    auto weak = weakSelf();
    // Cancelling closes the swiped row. In edit mode nothing changes, so the ticks are kept.
    alert->addAction({ "取消", ui::AlertActionStyle::Cancel, [weak, isBySlide] {
                          auto self = weak.lock();
                          if (self && isBySlide)
                              self->m_tableView->endSwipeEditing(true);
                      } });
    alert->addAction(
        { "删除", ui::AlertActionStyle::Default, [weak, indexPaths, isBySlide] {
             auto self = weak.lock();
             if (!self)
                 return;
             DUVOBookshelfViewController::event(isBySlide ? "cloud_delete" : "cloud_complete");
             auto window = ui::Application::shared().keyWindow();
             std::shared_ptr<ui::ProgressHUD> hud;
             if (window) {
                 hud = ui::ProgressHUD::addTo(*window);
                 hud->setLabelText("删除中");
                 hud->setSquare(true);
                 hud->setDimsBackground(false);
                 hud->show(true);
             }
             std::string urlIds, tushuIds;
             // An ordered set holds a row once and lets the reply handler walk the rows from last
             // to first.
             std::set<std::size_t> rows;
             for (const auto& path : indexPaths) {
                 // The list is checked again at confirmation, since the rows were chosen before
                 // the alert opened.
                 if (path.row < 0 || path.row >= static_cast<int>(self->m_booksArray.size()))
                     continue;
                 rows.insert(static_cast<std::size_t>(path.row));
                 const auto& book = self->m_booksArray[static_cast<std::size_t>(path.row)];
                 // The request takes two comma-separated lists with different ids: bookId for
                 // tushu books, url_id for the rest. Two books with url_id 7 and 9 and a tushu
                 // book with bookId 5 give "7,9" and "5".
                 auto& list = book.isTushu ? tushuIds : urlIds;
                 const auto& id = book.isTushu ? book.bookId : book.url_id;
                 if (!id || id->empty())
                     continue;
                 list += (list.empty() ? "" : ",") + *id;
             }
             DUVONetworkAPIClient::sharedClient().startPublicRequest(
                 DUVORequest::deleteCloudBookWithDeruRavaIDs(urlIds, tushuIds),
                 [weak, hud, rows](std::shared_ptr<DUVOResponse> response) {
                     // The progress view is captured by value, so it is dismissed even if the page
                     // has gone. On failure it shows the message for another 1.5 seconds, and rows
                     // and selection stay as they are for another try.
                     auto self = weak.lock();
                     if (!response || response->retCode() != 1) {
                         if (hud) {
                             hud->setMode(ui::ProgressHUD::Mode::Text);
                             hud->setLabelText("删除失败");
                             hud->hide(true, 1.5);
                         }
                         return;
                     }
                     if (hud)
                         hud->hide(true);
                     if (!self)
                         return;
                     std::vector<ui::IndexPath> removed;
                     // Erasing from the back keeps the smaller indexes valid. For A, B, C, D, E
                     // and rows 1 and 3, D goes first, then B, leaving A, C, E; from the front, D
                     // would have moved to 2 and E would be lost.
                     for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
                         self->m_booksArray.erase(self->m_booksArray.begin() + static_cast<long>(*it));
                         removed.push_back({ 0, static_cast<int>(*it) });
                     }
                     // The array is already shorter here, as the table checks its deleted rows
                     // against numberOfRows.
                     self->m_tableView->deleteRows(removed, ui::TableViewRowAnimation::Automatic);
                     self->updateDeleteButton();
                     // Removing the last book also ends edit mode, as nothing is left to select.
                     // Otherwise the page stays in its mode, with the delete button updated above.
                     if (self->m_booksArray.empty()) {
                         self->endEditMode();
                         PageHelpers::showTipsLableWithTitle(*self, kEmptyTip, 0);
                     }
                 });
         } });
    presentViewController(alert, true);
}

void DUVOCloudBookManagerViewController::viewDidLayoutSubviews()
{
    DUVOVCtrl::viewDidLayoutSubviews();
    // Keeps the table filling the page when its size changes; a layout pass may come before the
    // table exists.
    if (m_tableView)
        m_tableView->setFrame(view()->bounds());
}
