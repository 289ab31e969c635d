// A page whose view is a table, and which is the table's data source and
// delegate. Subclasses answer the rows.
#pragma once

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace ui {

class TableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    explicit TableViewController(TableViewStyle style = TableViewStyle::Plain)
        : m_style(style)
    {
    }
    std::shared_ptr<TableView> tableView();

    void loadView() override;
    int numberOfRows(TableView&, int) override { return 0; }
    std::shared_ptr<TableViewCell> cellForRow(TableView&, IndexPath) override { return nullptr; }

private:
    TableViewStyle m_style;
};

} // namespace ui
