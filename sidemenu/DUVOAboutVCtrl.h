// DUVOAboutVCtrl lists the app's version and the official contact lines;
// the rows do nothing when tapped. The site, e-mail and QQ group are the
// deployment's settings ("official_site_url", "official_email",
// "official_qq_group").
#pragma once

#include "platform/foundation/Settings.h"
#include "platform/ui/TableView.h"
#include "shellui/DUVOBaseVCtrl.h"

#include <string>
#include <vector>

class DUVOAboutVCtrl : public DUVOVCtrl, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr const char* kTitle = "关于墨川";
    static constexpr foundation::Setting kSiteSetting { "official_site_url", "https://reader.example.com" };
    static constexpr foundation::Setting kEmailSetting { "official_email", "service@reader.example.com" };
    static constexpr foundation::Setting kQQGroupSetting { "official_qq_group", "100200300" };

    DUVOAboutVCtrl() { setHidesBottomBarWhenPushed(true); }
    // The four lines, in order.
    static std::vector<std::string> lines();

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }

    int numberOfRows(ui::TableView&, int) override { return 4; }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, ui::IndexPath indexPath) override;
    std::optional<ui::IndexPath> willSelectRow(ui::TableView&, ui::IndexPath) override
    {
        return std::nullopt;
    }

private:
    std::shared_ptr<ui::TableView> m_tableView;
};
