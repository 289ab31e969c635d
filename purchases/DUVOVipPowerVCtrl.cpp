/*
 * Turns the free-book list into a page about VIP privileges: the same rows, paging and button
 * under a taller header with three badges and a box of text. The base viewDidLoad calls
 * buildHeader and layoutHeader from here, and viewDidLoad then restyles what they made. When a
 * page of books arrives, finishLoadBookListWithTips puts the reply's text in the box and resizes
 * the header to fit it.
 */
#include "purchases/DUVOVipPowerVCtrl.h"

#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextDrawing.h"
#include "shellui/NavigationLook.h"
#include "shellui/PageHelpers.h"
#include "stats/CountedEvent.h"

#include <cmath>

namespace {

ui::Color vipPowerColor(const char* text) { return ui::Color::fromHex(text).value_or(ui::Color::black()); }

// A round badge with one character, drawn in code.
std::shared_ptr<ui::Label> vipBadge(const std::string& glyph, double size)
{
    auto label = std::make_shared<ui::Label>(ui::Rect { 0, 0, size, size });
    label->setText(glyph);
    // The character scales with the badge: a size of 50 gives a font of 22.5, a size of 24 gives
    // 10.8.
    label->setFont(ui::Font::boldSystemFont(size * 0.45));
    label->setTextColor(ui::Color::white(1));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setBackgroundColor(vipPowerColor("#FF9F51"));
    // A radius of half the side makes the square a circle, and clipping cuts the background to it.
    label->setCornerRadius(size / 2);
    label->setClipsToBounds(true);
    return label;
}

} // namespace

void DUVOVipPowerVCtrl::buildHeader()
{
    // The base creates m_vipLabel and m_buyVip, which layoutHeader places along with the views
    // added here.
    DUVOFreeListVCtrl::buildHeader();
    // Adds the badge and its caption to the header and returns both, so that layoutHeader can
    // place them and viewDidLoad can colour the caption.
    auto privilege = [&](const std::string& glyph, const std::string& text) {
        Privilege made { vipBadge(glyph, 50), std::make_shared<ui::Label>() };
        made.label->setText(text);
        made.label->setFont(ui::Font::systemFont(13));
        made.label->setTextAlignment(ui::TextAlignment::Center);
        m_tableHeaderView->addSubview(made.image);
        m_tableHeaderView->addSubview(made.label);
        return made;
    };
    m_identity = privilege("尊", "尊贵身份");
    m_sale = privilege("折", "全场八折");
    m_vipFree = privilege("免", "VIP免费专区");
    m_smallView = std::make_shared<ui::View>();
    m_tableHeaderView->addSubview(m_smallView);
    m_infoImage = vipBadge("V", 24);
    m_smallView->addSubview(m_infoImage);
    m_infoListLabel = std::make_shared<ui::Label>();
    m_infoListLabel->setFont(ui::Font::systemFont(14));
    m_infoListLabel->setNumberOfLines(0);
    m_smallView->addSubview(m_infoListLabel);
}

// Replaces the base layout completely. The title, badges and captions hang from the top and the
// button from the bottom, so a change in the header's height goes to the box alone.
void DUVOVipPowerVCtrl::layoutHeader()
{
    const double width = m_tableHeaderView->bounds().width();
    const double height = m_tableHeaderView->bounds().height();
    m_vipLabel->setFrame({ 15, 14, width - 30, 22 });
    // A width of 375 gives columns of 115 starting at 15, 130 and 245; the first badge, 50 wide,
    // is centred at x 47.5.
    const double column = (width - 30) / 3;
    Privilege* all[] = { &m_identity, &m_sale, &m_vipFree };
    for (int i = 0; i < 3; ++i) {
        const double x = 15 + i * column;
        all[i]->image->setFrame({ x + (column - 50) / 2, 50, 50, 50 });
        all[i]->label->setFrame({ x, 108, column, 18 });
    }
    // The box holds the privileges text; the button sits under it.
    const double boxTop = 142, boxHeight = std::max(0.0, height - boxTop - 84);
    m_smallView->setFrame({ 15, boxTop, width - 30, boxHeight });
    m_infoImage->setFrame({ 10, 12, 24, 24 });
    // The text starts at 44, right of the small badge, and keeps 10 free on the right and 12 above
    // and below.
    m_infoListLabel->setFrame({ 44, 12, std::max(0.0, width - 30 - 54), std::max(0.0, boxHeight - 24) });
    m_buyVip->setFrame({ 15, height - 64, width - 30, 44 });
}

void DUVOVipPowerVCtrl::viewDidLoad()
{
    // The list's indicator is shown from the start; its reply hides it.
    DUVOFreeListVCtrl::viewDidLoad();
    // The base has already set its own title and header text, so these calls must follow it to
    // take effect.
    NavigationLook::customNavigationTitle(*this, kTitle);
    m_vipLabel->setText("VIP会员特权");
    m_vipLabel->setTextColor(vipPowerColor("#FF9F51"));
    m_vipLabel->setFont(ui::Font::systemFont(16));
    m_smallView->setCornerRadius(4);
    m_smallView->setClipsToBounds(true);
    m_smallView->setBorderWidth(1);
    m_smallView->setBorderColor(vipPowerColor("#f9e7bf"));
    m_smallView->setBackgroundColor(vipPowerColor("#fffcea"));
    for (auto* privilege : { &m_identity, &m_sale, &m_vipFree })
        privilege->label->setTextColor(vipPowerColor("#333333"));
    m_infoListLabel->setTextColor(vipPowerColor("#FF9F51"));
    // Must equal the height of the view that viewForHeader builds.
    m_tableView->setSectionHeaderHeight(33);
    m_tableHeaderView->setFrame({ 0, 0, ui::Screen::main().bounds().width(), kInitialHeaderHeight });
    layoutHeader();
    // The header is handed to the table again after its frame changes, so that the table takes up
    // the new height.
    m_tableView->setTableHeaderView(m_tableHeaderView);
    m_buyVip->setTitleColor(ui::Color::white(1), ui::ControlStateNormal);
}

// Runs for each page that arrives, so the box shows the latest reply's text, and an empty one
// shrinks the box again.
void DUVOVipPowerVCtrl::finishLoadBookListWithTips(const std::string& tips)
{
    DUVOFreeListVCtrl::finishLoadBookListWithTips(tips);
    const double width = m_tableView->bounds().width();
    ui::TextStyle style;
    style.font = ui::Font::systemFont(14);
    style.numberOfLines = 0;
    // Measured with the label's font size and the width it got from the last layoutHeader, so a
    // change to either must be made here too. Empty tips add no height.
    const double textHeight = tips.empty()
        ? 0
        : std::ceil(
            ui::TextDrawing::boundingSize(tips, style, { m_infoListLabel->bounds().width(), 100000 }).height);
    m_tableHeaderView->setFrame({ 0, 0, width, kHeaderBaseHeight + textHeight });
    m_infoListLabel->setText(tips);
    layoutHeader();
    m_tableView->setTableHeaderView(m_tableHeaderView);
}

// Differs from the base only in the event it counts; the tap is handled the same way.
void DUVOVipPowerVCtrl::gotoBuyVIP()
{
    stats::countEvent("VIPinfor_buy");
    commonBuyVIPAction();
}

std::shared_ptr<ui::View> DUVOVipPowerVCtrl::viewForHeader(ui::TableView&, int)
{
    const double width = ui::Screen::main().bounds().width();
    auto header = std::make_shared<ui::View>(ui::Rect { 0, 0, width, 33 });
    header->setBackgroundColor(ui::Color::white(1));
    auto label = std::make_shared<ui::Label>(ui::Rect { 15, 8, 200, 23 });
    label->setText("本期VIP免费书单");
    label->setFont(ui::Font::systemFont(15));
    label->setTextColor(vipPowerColor("#333333"));
    header->addSubview(label);
    // The line fills the last unit of the 33-high header, from 32 to 33, and separates it from the
    // rows.
    auto line = std::make_shared<ui::View>(ui::Rect { 0, 32, width, 1 });
    line->setBackgroundColor(ui::Color::rgb(239, 239, 244));
    header->addSubview(line);
    return header;
}
