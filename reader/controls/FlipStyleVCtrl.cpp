/*
 * Shows the two page-turn styles as table rows and stores the one that is tapped. The stored
 * setting is the only state: checkedRow() derives the mark from it whenever a cell is made or a
 * row is tapped. A change therefore has to be saved before the table reloads and before the
 * notification goes out.
 */
#include "reader/controls/FlipStyleVCtrl.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/services/Analytics.h"
#include "reader/SharedManagers.h"
#include "reader/controls/MenuColors.h"
#include "reader/controls/ReaderSettingManager.h"
#include "shellui/NavigationLook.h"
#include "stats/VOZivEruva.h"

namespace {

const ui::Color kCheckTint = ui::Color::rgb(255, 159, 81);
const char* const kRowTitles[] = { "仿真", "无" };
const char* const kRowEvents[] = { "read_more_emulate", "read_more_none" };
// What each row stores; the scrolling style shares the second row.
const int kRowStyles[] = { ReaderSetting::Curl, ReaderSetting::NoAnimation };

// Any stored style other than Curl counts as the second row, so one row is always checked.
int checkedRow() { return settings().readerSetting()->pagemode() == ReaderSetting::Curl ? 0 : 1; }

} // namespace

void FlipStyleVCtrl::viewDidLoad()
{
    DUVOVCtrl::viewDidLoad();
    view()->setBackgroundColor(ui::Color::white(1));
    NavigationLook::customNavigationTitle(*this, kTitle);
    m_tableView = std::make_shared<ui::TableView>(view()->bounds(), ui::TableViewStyle::Plain);
    auto self = std::dynamic_pointer_cast<FlipStyleVCtrl>(shared_from_this());
    m_tableView->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    m_tableView->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    m_tableView->setBackgroundColor(kSettingsTableColor);
    view()->addSubview(m_tableView);
    setExtraCellLineHidden(*m_tableView);
}

void FlipStyleVCtrl::viewDidLayoutSubviews()
{
    DUVOVCtrl::viewDidLayoutSubviews();
    if (m_tableView)
        m_tableView->setFrame(view()->bounds());
}

void FlipStyleVCtrl::setExtraCellLineHidden(ui::TableView& tableView)
{
    // An empty footer ends the table after its last row, where a plain table would go on drawing
    // separators for rows that do not exist.
    auto footer = std::make_shared<ui::View>();
    footer->setBackgroundColor(ui::Color::clear());
    tableView.setTableFooterView(footer);
}

std::shared_ptr<ui::TableViewCell> FlipStyleVCtrl::cellForRow(ui::TableView&, ui::IndexPath indexPath)
{
    // Each call makes a new cell, so no check mark can linger from another row.
    auto cell = ui::TableViewCell::make(ui::TableViewCellStyle::Default, "Cell");
    int row = indexPath.row == 0 ? 0 : 1;
    cell->textLabel()->setText(kRowTitles[row]);
    cell->textLabel()->setTextColor(kSettingsTitleColor);
    cell->textLabel()->setFont(ui::Font::systemFont(16));
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setTintColor(kCheckTint);
    cell->setAccessoryType(
        row == checkedRow() ? ui::TableViewCellAccessory::Checkmark : ui::TableViewCellAccessory::None);
    return cell;
}

void FlipStyleVCtrl::didSelectRow(ui::TableView& table, ui::IndexPath indexPath)
{
    table.deselectRow(indexPath, false);
    // Any index but 0 is treated as 1, which keeps the lookups inside the two-entry arrays.
    int row = indexPath.row == 0 ? 0 : 1;
    services::Analytics::event(kRowEvents[row]);
    VOZivEruva::event(kRowEvents[row]);
    // Both counters have already recorded the tap, so choosing the checked row is counted but
    // saves nothing. With the scrolling style stored, the second row is the checked one, and
    // tapping it leaves that style in place.
    if (row == checkedRow())
        return;
    auto setting = settings().readerSetting();
    setting->setPagemode(kRowStyles[row]);
    // Saved first, because reloadData() leads back to checkedRow() and receivers of the
    // notification can then read the new style.
    settings().persistentReaderSetting(setting);
    table.reloadData();
    foundation::NotificationCenter::defaultCenter().post(kResetPageVCtrlNotification);
}
