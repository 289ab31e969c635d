/*
 * Fills a table with four lines of text, made from the app's version and the settings store.
 * viewDidLoad builds the table and names the controller as its data source and delegate; from then
 * on the table calls cellForRow, which takes its text from lines() by row index. The list is built
 * anew for each cell, so a changed setting shows as soon as a row is asked for again.
 */
#include "sidemenu/DUVOAboutVCtrl.h"

#include "platform/ui/NavigationController.h"
#include "shellui/NavigationLook.h"
#include "stats/RCSettings.h"

std::vector<std::string> DUVOAboutVCtrl::lines()
{
    auto& settings = foundation::Settings::shared();
    return { "版本信息：V" + RCSettings::appVersion(), "官方网址：" + settings.string(kSiteSetting),
        "官方邮箱：" + settings.string(kEmailSetting), "官方QQ群：" + settings.string(kQQGroupSetting) };
}

void DUVOAboutVCtrl::viewDidLoad()
{
    DUVOVCtrl::viewDidLoad();
    NavigationLook::customNavigationTitle(*this, kTitle);
    m_tableView = std::make_shared<ui::TableView>(view()->bounds(), ui::TableViewStyle::Plain);
    m_tableView->setTableFooterView(std::make_shared<ui::View>(ui::Rect { 0, 0, 0, 0 }));
    m_tableView->registerCell("Cell", [](const std::string& id) {
        auto cell = ui::TableViewCell::make(ui::TableViewCellStyle::Default, id);
        cell->textLabel()->setTextColor(ui::Color::white(0.4));
        cell->textLabel()->setFont(ui::Font::systemFont(14));
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        return cell;
    });
    // Both pointers below share ownership with the controller but point at its data source or
    // delegate base, so no second owner is created for the same object.
    auto self = std::static_pointer_cast<DUVOAboutVCtrl>(shared_from_this());
    m_tableView->setDataSource(
        std::shared_ptr<ui::TableViewDataSource>(self, static_cast<ui::TableViewDataSource*>(this)));
    m_tableView->setDelegate(
        std::shared_ptr<ui::TableViewDelegate>(self, static_cast<ui::TableViewDelegate*>(this)));
    view()->addSubview(m_tableView);
}

void DUVOAboutVCtrl::viewDidLayoutSubviews()
{
    DUVOVCtrl::viewDidLayoutSubviews();
    // A layout pass can only size the table once viewDidLoad has made it.
    if (m_tableView)
        m_tableView->setFrame(view()->bounds());
}

std::shared_ptr<ui::TableViewCell> DUVOAboutVCtrl::cellForRow(ui::TableView& table, ui::IndexPath indexPath)
{
    auto cell = table.dequeueReusableCell("Cell");
    const auto texts = lines();
    // The bound check keeps the index valid; a row past the list leaves the cell's text as it was.
    // A fifth line therefore also needs numberOfRows to return 5.
    if (cell && indexPath.row < static_cast<int>(texts.size()))
        cell->textLabel()->setText(texts[static_cast<std::size_t>(indexPath.row)]);
    return cell;
}
