/*
 * Supplies the table, cells and page openers that the account pages share. A page that has
 * AccountListTable as a part calls buildTable to create the table and make itself the source of
 * its rows. m_dataArray gives only the number of sections and rows, while the icons and titles
 * come from the array passed to rowCell, so the two have to agree.
 */
#include "sidemenu/AccountList.h"

#include "account/DUVOApplication.h"
#include "platform/ui/NavigationController.h"
#include "sidemenu/DUVOIndividualCenterVCtrl.h"
#include "sidemenu/SideMenuLinks.h"
#include "sidemenu/SideMenuPages.h"
#include "stats/CountedEvent.h"

namespace accountlist {

bool isAnonymous()
{
    auto user = DUVOApplication::sharedApplication().user();
    // The null test comes first, so the flag is read only when there is a user.
    return !user || user->is_auto_register != 0;
}

std::shared_ptr<ui::ViewController> recordPage(int row)
{
    auto& links = SideMenuLinks::shared();
    switch (row) {
    case 1:
        stats::countEvent("my_rechargerecord");
        return SideMenuLinks::open(links.makeRechargeRecord, "充值记录");
    case 2:
        stats::countEvent("my_buyrecord");
        return SideMenuLinks::open(links.makeBuyRecord, "购买记录");
    case 3:
        stats::countEvent("my_autobuy");
        return SideMenuLinks::open(links.makeAutoBuy, "自动购买");
    default:
        return nullptr;
    }
}

std::shared_ptr<ui::ViewController> aboutPage()
{
    stats::countEvent("my_about");
    return SideMenuPages::makeAbout();
}

void push(ui::ViewController& from, const std::shared_ptr<ui::ViewController>& page, bool animated)
{
    // A null page is ignored, so the result of recordPage can be passed on unchecked; so is a page
    // outside a navigation controller.
    if (auto* nav = from.navigationController(); nav && page)
        nav->pushViewController(page, animated);
}

} // namespace accountlist

int AccountListTable::numberOfRows(ui::TableView&, int section)
{
    // A section beyond the data has no rows.
    return section < static_cast<int>(m_dataArray.size()) ? static_cast<int>(m_dataArray[section].size()) : 0;
}

void AccountListTable::buildTable(const std::shared_ptr<ui::ViewController>& page, ui::Rect frame)
{
    m_tableView = std::make_shared<ui::TableView>(frame, ui::TableViewStyle::Grouped);
    // rowCell dequeues by this same identifier and casts without a check, so the factory has to go
    // on making DUVOBookMineCell.
    m_tableView->registerCell("Cell", [](const std::string& id) { return DUVOBookMineCell::make(id); });
    // The pointer shares the page's ownership but points at this object, so no second owner tries
    // to delete it. This holds only while this object lives as long as the page.
    m_tableView->setDataSource(
        std::shared_ptr<ui::TableViewDataSource>(page, static_cast<ui::TableViewDataSource*>(this)));
    m_tableView->setDelegate(
        std::shared_ptr<ui::TableViewDelegate>(page, static_cast<ui::TableViewDelegate*>(this)));
    page->view()->addSubview(m_tableView);
}

std::shared_ptr<DUVOBookMineCell> AccountListTable::rowCell(ui::TableView& table, ui::IndexPath indexPath,
    const accountlist::Row (&rows)[2][4], const std::string& loginText)
{
    auto cell = std::static_pointer_cast<DUVOBookMineCell>(table.dequeueReusableCell("Cell"));
    if (!cell)
        return cell;
    // Section 2 has to be handled before the lookup, because `rows` covers only sections 0 and 1.
    if (indexPath.section == 2)
        cell->setLoginRow(loginText);
    else if (indexPath.section < 2 && indexPath.row < 4 && rows[indexPath.section][indexPath.row].title)
        cell->setRow(
            rows[indexPath.section][indexPath.row].icon, rows[indexPath.section][indexPath.row].title);
    return cell;
}
