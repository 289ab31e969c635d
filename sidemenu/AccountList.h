// What the user-centre page and the my-account page share: the grouped list
// of account rows (DUVOBookMineCell cells), its sizes, the cell of a row and
// the pages behind the rows both have.
#pragma once

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>
#include <vector>

class DUVOBookMineCell;

namespace accountlist {

// One row of a list: its icon and title; a null title marks no row.
struct Row {
    const char* icon;
    const char* title;
};

// No user, or one the app registered by itself.
bool isAnonymous();
// The recharge-record, buy-record or automatic-purchase page (rows 1 to 3
// of the first section), counted; null for other rows.
std::shared_ptr<ui::ViewController> recordPage(int row);
// The about page, counted.
std::shared_ptr<ui::ViewController> aboutPage();
void push(ui::ViewController& from, const std::shared_ptr<ui::ViewController>& page, bool animated = true);

} // namespace accountlist

class AccountListTable : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    int numberOfSections(ui::TableView&) override { return static_cast<int>(m_dataArray.size()); }
    int numberOfRows(ui::TableView&, int section) override;
    double heightForRow(ui::TableView&, ui::IndexPath) override { return 43; }
    double heightForHeader(ui::TableView&, int) override { return 0.01; }
    double heightForFooter(ui::TableView&, int) override { return 1; }

    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }

protected:
    // The grouped table at `frame` in `page`'s view, with this list (owned
    // by `page`) as its source and delegate.
    void buildTable(const std::shared_ptr<ui::ViewController>& page, ui::Rect frame);
    // The cell of a row of `rows`, or the login row of the third section
    // saying `loginText`; a row `rows` lacks stays as dequeued.
    std::shared_ptr<DUVOBookMineCell> rowCell(ui::TableView& table, ui::IndexPath indexPath,
        const accountlist::Row (&rows)[2][4], const std::string& loginText);

    std::vector<std::vector<std::string>> m_dataArray;
    std::shared_ptr<ui::TableView> m_tableView;
};
