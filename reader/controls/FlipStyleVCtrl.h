// The page-turn style page: two rows, "仿真" (page curl) and "无" (no
// animation); the check mark follows the stored style. A change is saved and
// announced with "ResetPageVCtrlNotification" so the reading screen rebuilds
// its pages; touching the checked row changes nothing.
#pragma once

#include "platform/ui/TableView.h"
#include "shellui/DUVOBaseVCtrl.h"

#include <memory>

class FlipStyleVCtrl : public DUVOVCtrl, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr const char* kTitle = "翻页方式";
    static constexpr const char* kResetPageVCtrlNotification = "ResetPageVCtrlNotification";

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    int numberOfRows(ui::TableView&, int) override { return 2; }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRow(ui::TableView& table, ui::IndexPath indexPath) override;
    // No separators below the last row.
    static void setExtraCellLineHidden(ui::TableView& tableView);

    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }

private:
    std::shared_ptr<ui::TableView> m_tableView;
};
