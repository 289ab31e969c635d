// DUVOCloudBookManagerViewController shows the user's shelf as the book
// service keeps it (novels first, then printed books), marks the books that
// are already on the device ("已导入"), imports others, and removes books
// from the service's shelf one by one (swipe) or several at once (edit mode).
// The list is loaded once; an import only refreshes the imported marks.
#pragma once

#include "bookdata/BookModal.h"
#include "platform/foundation/Observation.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "shellui/DUVOBaseVCtrl.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class CloudBookManagerCell;

// Both callbacks have empty bodies, so an implementer overrides just the one it needs. They hand
// over the cell and no index path, so the receiver has to find the row from the cell at the time
// of the call.
class CloudBookManagerCellDelegate {
public:
    virtual ~CloudBookManagerCellDelegate() = default;
    virtual void cellSelectionState(CloudBookManagerCell&, bool selected) { (void)selected; }
    virtual void downLoadCloudBookToShelfCell(CloudBookManagerCell&) { }
};

// The selected and downloaded marks are private and change from outside through their setters,
// while isEdit is a plain field: writing it runs no code, so whoever sets it has to see to the
// cell's look separately.
class CloudBookManagerCell : public ui::TableViewCell {
public:
    static constexpr double kHeight = 100;
    static std::shared_ptr<CloudBookManagerCell> make(const std::string& reuseIdentifier);
    explicit CloudBookManagerCell(const std::string& reuseIdentifier);

    std::shared_ptr<ui::ImageView> bookImageView() const { return m_cover; }
    std::shared_ptr<ui::Button> importButton() const { return m_import; }
    std::shared_ptr<ui::Button> chooseButton() const { return m_choose; }
    std::shared_ptr<ui::Label> bookTitleLabel() const { return m_title; }
    std::shared_ptr<ui::Label> bookAuthorLable() const { return m_author; }
    std::shared_ptr<ui::Label> bookNewCharacterLable() const { return m_latest; }
    // Held weakly: the page owns the table and the table its cells, so a strong pointer back to
    // the page would close a cycle and none of them would be freed.
    void setDelegate(std::weak_ptr<CloudBookManagerCellDelegate> delegate)
    {
        m_delegate = std::move(delegate);
    }

    bool isEdit = false;
    bool isCellSelected() const { return m_selected; }
    void setIsCellSelected(bool selected);
    bool isDownLoadToShelf() const { return m_downloaded; }
    void setIsDownLoadToShelf(bool downloaded);
    void configureCellData(const BookModal& book);
    void chooseCell();
    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    std::weak_ptr<CloudBookManagerCellDelegate> m_delegate;
    std::shared_ptr<ui::ImageView> m_cover;
    std::shared_ptr<ui::Button> m_import;
    std::shared_ptr<ui::Button> m_choose;
    std::shared_ptr<ui::Label> m_title;
    std::shared_ptr<ui::Label> m_author;
    std::shared_ptr<ui::Label> m_latest;
    std::shared_ptr<ui::View> m_lineView;
    bool m_selected = false;
    bool m_downloaded = false;
};

class DUVOCloudBookManagerViewController : public DUVOVCtrl,
                                           public ui::TableViewDataSource,
                                           public ui::TableViewDelegate,
                                           public CloudBookManagerCellDelegate {
public:
    static constexpr const char* kTitle = "云书架";
    static constexpr const char* kCellIdentifier = "cloudBookCell";
    static constexpr const char* kEmptyTip = "暂无书籍";

    DUVOCloudBookManagerViewController();

    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    // A reference to the live list, not a copy. Iterators and element references taken from it do
    // not survive an erase or a reallocation.
    const std::vector<BookModal>& booksArray() const { return m_booksArray; }
    const std::set<std::string>& allBooks() const { return m_allBooks; }
    bool isEdit() const { return m_isEdit; }
    std::shared_ptr<ui::Button> editButton() const { return m_editButton; }

    void viewDidLoad() override;
    // The list fills the page as laid out under the bar, not the screen it was made on.
    void viewDidLayoutSubviews() override;
    void viewWillDisappear(bool animated) override;
    void back() override;
    void initCloudData();
    void edit();
    void cancel();
    // One path for both kinds of removal, told apart by isBySlide. The index paths are positions
    // in the list, so the order of erasing matters: with rows 1 and 3 given, erasing row 1 first
    // moves the old row 3 to position 2. Going from the highest row down keeps the remaining
    // positions valid.
    void deleteSelectedCellsWithIndexPaths(const std::vector<ui::IndexPath>& indexPaths, bool isBySlide);

    int numberOfRows(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, ui::IndexPath indexPath) override;
    double heightForRow(ui::TableView&, ui::IndexPath) override { return CloudBookManagerCell::kHeight; }
    void didSelectRow(ui::TableView&, ui::IndexPath indexPath) override;
    // Swiping is refused while edit mode is on, so a one-row removal cannot change the row
    // positions under a selection of several rows.
    bool canEditRow(ui::TableView&, ui::IndexPath) override { return !m_isEdit; }
    void commitEditingStyle(ui::TableView&, ui::TableViewCellEditingStyle, ui::IndexPath indexPath) override;
    void cellSelectionState(CloudBookManagerCell& cell, bool selected) override;
    void downLoadCloudBookToShelfCell(CloudBookManagerCell& cell) override;

private:
    void readDeviceShelf();
    void endEditMode();
    void updateDeleteButton();
    // For callbacks that may run after the page has been closed: they lock the pointer and give up
    // when it is empty, instead of keeping the page alive until they are called.
    std::weak_ptr<DUVOCloudBookManagerViewController> weakSelf();

    std::shared_ptr<ui::TableView> m_tableView;
    std::vector<BookModal> m_booksArray;
    // As a set it holds a repeated entry once and answers a membership test in logarithmic time,
    // which suits a lookup made for each row shown.
    std::set<std::string> m_allBooks;
    // Separate from the isEdit field of the cells. Changing one does not change the other, so a
    // switch of mode has to reach the cells too.
    bool m_isEdit = false;
    std::shared_ptr<ui::BarButtonItem> m_leftBarButtonItem;
    std::shared_ptr<ui::BarButtonItem> m_rightBarButtonItem;
    std::shared_ptr<ui::Button> m_editButton;
    // Declared last, so it is destroyed before the list, the sets and the buttons above it.
    foundation::Observation m_importObserver;
};
