// The reader's more-settings page (page-turn style, keep screen on, automatic
// purchase of the open book) and its row cell. The page rebuilds its rows from
// the stored values on every appearance; it keeps nothing of its own.
#pragma once

#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "shellui/DUVOBaseVCtrl.h"

#include <memory>

class MoreSettingCell : public ui::TableViewCell {
public:
    enum Type { FlipStyle = 0, KeepScreenOn = 1, AutoPurchase = 2 };

    explicit MoreSettingCell(int type);
    static std::shared_ptr<MoreSettingCell> initWithType(int type);

    int type() const { return m_type; }
    std::shared_ptr<ui::Label> titleLable() const { return m_titleLable; }
    std::shared_ptr<ui::Label> flipLabel() const { return m_flipLabel; }
    std::shared_ptr<ui::Switch> brightnessSwitch() const { return m_brightnessSwitch; }

    void setSelected(bool selected, bool animated) override
    {
        ui::TableViewCell::setSelected(selected, animated);
    }
    void layoutSubviews() override;

private:
    void initViews(int type);

    int m_type;
    std::shared_ptr<ui::Label> m_titleLable;
    std::shared_ptr<ui::Label> m_flipLabel;
    std::shared_ptr<ui::Switch> m_brightnessSwitch;
};

class MoreSettingVCtrl : public DUVOVCtrl, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr const char* kTitle = "更多设置";
    // The page-turn style's name as this page shows it; empty for an unknown style.
    static const char* flipStyleName(int pagemode);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    int numberOfSections(ui::TableView&) override { return 3; }
    int numberOfRows(ui::TableView&, int) override { return 1; }
    double heightForRow(ui::TableView&, ui::IndexPath) override { return 44; }
    double heightForHeader(ui::TableView&, int) override { return 15; }
    double heightForFooter(ui::TableView&, int) override { return 1; }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRow(ui::TableView& table, ui::IndexPath indexPath) override;

    void brightnessSwitchAction(ui::Switch& sender);
    void autoBuyAction(ui::Switch& sender);

    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }

private:
    std::shared_ptr<ui::TableView> m_tableView;
};
