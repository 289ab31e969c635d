// DUVOAutoBuyVCtrl lists the VIP books on the shelf that buy their next
// chapters by themselves, one row per book with a switch; turning a switch
// off clears the book's flag in the store and the book leaves the list. It
// works on the local store only: nothing is sent to the book service.
#pragma once

#include "platform/foundation/Value.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "shellui/DUVOBaseVCtrl.h"

#include <memory>

class BookPurchaseSettingDelegate {
public:
    virtual ~BookPurchaseSettingDelegate() = default;
    virtual void updateBookAutoPurchaseStatus(bool on, const foundation::Value& book) = 0;
};

class RCBookAutoPurchaseSettingCell : public ui::TableViewCell {
public:
    static constexpr const char* kIdentifier = "RCBookAutoPurchaseSettingCell";
    // The switch's distance from the cell's right edge, to its left side.
    static constexpr double kSwitchInset = 57;

    RCBookAutoPurchaseSettingCell();
    static std::shared_ptr<RCBookAutoPurchaseSettingCell> make();

    std::shared_ptr<ui::Label> bookNameLabel() const { return m_bookNameLabel; }
    std::shared_ptr<ui::Switch> bookPurchaseSettingSwitch() const { return m_switch; }
    std::weak_ptr<BookPurchaseSettingDelegate> delegate;
    const foundation::Value& data() const { return m_data; }

    // Shows the book's name and flag; a null book changes nothing.
    void initCellWithData(const foundation::Value& book);
    void switchTapped();
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Label> m_bookNameLabel;
    std::shared_ptr<ui::Switch> m_switch;
    foundation::Value m_data;
};

class DUVOAutoBuyVCtrl : public DUVOVCtrl,
                         public ui::TableViewDataSource,
                         public ui::TableViewDelegate,
                         public BookPurchaseSettingDelegate {
public:
    static constexpr const char* kTitle = "自动购买";
    static constexpr const char* kEmptyText = "暂无记录";
    static constexpr const char* kSwitchEvent = "my_autobuyswitch";

    DUVOAutoBuyVCtrl() { setHidesBottomBarWhenPushed(true); }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void initSettingTableViewData();
    void dismiss();

    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    const foundation::Value& booksArray() const { return m_booksArray; }
    std::shared_ptr<ui::Label> lable() const { return m_lable; }

    // ui::TableViewDataSource
    int numberOfRows(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath indexPath) override;
    // ui::TableViewDelegate
    double heightForRow(ui::TableView&, ui::IndexPath) override { return 44; }
    void didSelectRow(ui::TableView& table, ui::IndexPath indexPath) override;
    // BookPurchaseSettingDelegate
    void updateBookAutoPurchaseStatus(bool on, const foundation::Value& book) override;

private:
    std::shared_ptr<ui::TableView> m_tableView;
    foundation::Value m_booksArray = foundation::Value::array();
    std::shared_ptr<ui::Label> m_lable;
};
