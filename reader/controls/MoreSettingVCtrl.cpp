/*
 * Shows the reader's further settings as a table in which the section number is also the row type:
 * page-turn style, keeping the screen on, and automatic purchase. cellForRow builds a cell for the
 * type, fills it from the reader settings or the book record, and connects its switch to the page.
 * The switch actions store the new value at once, so there is no separate save step. A style
 * picked on the page-turn page appears on return, because viewWillAppear reloads the table.
 */
#include "reader/controls/MoreSettingVCtrl.h"

#include "bookdata/RCBookInfoManager.h"
#include "platform/services/Analytics.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "reader/ChapterManager.h"
#include "reader/SharedManagers.h"
#include "reader/controls/FlipStyleVCtrl.h"
#include "reader/controls/MenuColors.h"
#include "reader/controls/ReaderSettingManager.h"
#include "shellui/NavigationLook.h"
#include "stats/VOZivEruva.h"

namespace {

const ui::Color kFlipColor = ui::Color::rgb(92, 92, 92);
const ui::Color kSwitchTint = ui::Color::rgb(255, 159, 81);
constexpr double kMargin = 20;
// Indexed by row type, so the order must match the MoreSettingCell types, which have to run from 0
// to 2.
const char* const kTitles[] = { "翻页方式", "屏幕常亮", "自动购买" };

// The open book's automatic purchase can only be stored for a VIP book on the shelf.
bool autoPurchaseApplies(const std::optional<std::string>& bookId)
{
    auto book = RCBookInfoManager::getBookInfoByBookID(bookId);
    // A book that is not found gives false, and one without a VIP value counts as 0, so it gives
    // false as well.
    return book && book->vip().value_or(0) == 1;
}

} // namespace

MoreSettingCell::MoreSettingCell(int type)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::string())
    , m_type(type)
{
}

// Cells are made here and not by the bare constructor, which creates no labels or switch;
// layoutSubviews needs the title label that initViews makes.
std::shared_ptr<MoreSettingCell> MoreSettingCell::initWithType(int type)
{
    auto cell = std::make_shared<MoreSettingCell>(type);
    cell->build();
    cell->initViews(type);
    return cell;
}

// A page-turn cell gets a flip label, the other two known types get a switch, and an unknown type
// gets neither and an empty title. The member not made stays null, so callers must use the one
// that fits the type.
void MoreSettingCell::initViews(int type)
{
    m_titleLable = std::make_shared<ui::Label>();
    m_titleLable->setFont(ui::Font::systemFont(16));
    m_titleLable->setTextColor(kSettingsTitleColor);
    if (type >= FlipStyle && type <= AutoPurchase)
        m_titleLable->setText(kTitles[type]);
    contentView()->addSubview(m_titleLable);
    if (type == FlipStyle) {
        m_flipLabel = std::make_shared<ui::Label>();
        m_flipLabel->setFont(ui::Font::systemFont(16));
        m_flipLabel->setTextColor(kFlipColor);
        contentView()->addSubview(m_flipLabel);
    } else if (type == KeepScreenOn || type == AutoPurchase) {
        m_brightnessSwitch = ui::Switch::make();
        m_brightnessSwitch->setOnTintColor(kSwitchTint);
        contentView()->addSubview(m_brightnessSwitch);
    }
}

// Items are centred by height: a 20-point title in a 44-point row starts at 12. The flip label
// ends at the content's right edge, while a switch keeps the margin: 51 wide in a content width of
// 320, it starts at 320 - 20 - 51 = 249.
void MoreSettingCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    ui::Rect content = contentView()->bounds();
    auto centredY = [&](ui::Size size) { return (content.height() - size.height) / 2; };
    ui::Size title = m_titleLable->sizeThatFits({});
    m_titleLable->setFrame({ kMargin, centredY(title), title.width, title.height });
    if (m_flipLabel) {
        ui::Size flip = m_flipLabel->sizeThatFits({});
        m_flipLabel->setFrame({ content.width() - flip.width, centredY(flip), flip.width, flip.height });
    }
    if (m_brightnessSwitch) {
        ui::Size s = m_brightnessSwitch->sizeThatFits({});
        m_brightnessSwitch->setFrame({ content.width() - kMargin - s.width, centredY(s), s.width, s.height });
    }
}

const char* MoreSettingVCtrl::flipStyleName(int pagemode)
{
    switch (pagemode) {
    case ReaderSetting::Curl:
        return "仿真";
    case ReaderSetting::Scroll:
        return "滑动";
    case ReaderSetting::NoAnimation:
        return "无";
    default:
        // An unknown mode gives an empty string and not null, so the result can go straight into a
        // label.
        return "";
    }
}

void MoreSettingVCtrl::viewDidLoad()
{
    DUVOVCtrl::viewDidLoad();
    ui::Application::shared().setStatusBarHidden(false);
    view()->setBackgroundColor(ui::Color::white(1));
    NavigationLook::customNavigationTitle(*this, kTitle);
    m_tableView = std::make_shared<ui::TableView>(view()->bounds(), ui::TableViewStyle::Grouped);
    // shared_from_this gives a base pointer, so it is cast back before being turned into the two
    // table interfaces. They are handed over as weak pointers because the page owns the table, and
    // strong ones would keep both alive in a cycle.
    auto self = std::dynamic_pointer_cast<MoreSettingVCtrl>(shared_from_this());
    m_tableView->setDelegate(std::weak_ptr<ui::TableViewDelegate>(self));
    m_tableView->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
    m_tableView->setBackgroundColor(kSettingsTableColor);
    view()->addSubview(m_tableView);
}

void MoreSettingVCtrl::viewDidLayoutSubviews()
{
    DUVOVCtrl::viewDidLayoutSubviews();
    // Layout may be asked for before viewDidLoad has made the table.
    if (m_tableView)
        m_tableView->setFrame(view()->bounds());
}

void MoreSettingVCtrl::viewWillAppear(bool animated)
{
    DUVOVCtrl::viewWillAppear(animated);
    ui::Application::shared().setStatusBarHidden(false);
    // A style chosen on the page-turn page shows here on the way back.
    m_tableView->reloadData();
}

std::shared_ptr<ui::TableViewCell> MoreSettingVCtrl::cellForRow(ui::TableView&, ui::IndexPath indexPath)
{
    // A new cell is built on each call and none is reused, so a switch gets its action just once
    // and no hidden flag or accessory carries over from another row.
    auto cell = MoreSettingCell::initWithType(indexPath.section);
    auto self
        = std::weak_ptr<MoreSettingVCtrl>(std::dynamic_pointer_cast<MoreSettingVCtrl>(shared_from_this()));
    auto row = settings().readerSetting();
    auto& chapters = ChapterManager::shareChapterManager();
    switch (indexPath.section) {
    case MoreSettingCell::FlipStyle:
        cell->setAccessoryType(ui::TableViewCellAccessory::DisclosureIndicator);
        cell->flipLabel()->setText(flipStyleName(row->pagemode()));
        break;
    case MoreSettingCell::KeepScreenOn:
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        // The stored value is put in before the action is attached, so filling the cell cannot be
        // taken for a tap by the user.
        cell->brightnessSwitch()->setOn(row->alwaysbright());
        cell->brightnessSwitch()->addTarget(
            self,
            [](MoreSettingVCtrl& page, ui::Control& sender) {
                page.brightnessSwitchAction(static_cast<ui::Switch&>(sender));
            },
            ui::ControlEventValueChanged);
        break;
    case MoreSettingCell::AutoPurchase:
        if (chapters.bookType() == ChapterManager::OnlineNovel) {
            cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
            cell->brightnessSwitch()->setOn(
                RCBookInfoManager::getBookAutoPurchaseStatusWithBookID(chapters.bookId()) != 0);
            cell->brightnessSwitch()->addTarget(
                self,
                [](MoreSettingVCtrl& page, ui::Control& sender) {
                    page.autoBuyAction(static_cast<ui::Switch&>(sender));
                },
                ui::ControlEventValueChanged);
        } else {
            // Printed books and local texts have nothing to buy chapter by chapter.
            cell->setHidden(true);
        }
        break;
    default:
        break;
    }
    return cell;
}

void MoreSettingVCtrl::didSelectRow(ui::TableView& table, ui::IndexPath indexPath)
{
    // Deselected ahead of the section check, so a tapped row does not stay highlighted whichever
    // section it is in. Just the page-turn row leads to another page.
    table.deselectRow(indexPath, false);
    if (indexPath.section != MoreSettingCell::FlipStyle)
        return;
    if (auto* nav = navigationController())
        nav->pushViewController(std::make_shared<FlipStyleVCtrl>(), true);
}

// The change has two effects: the idle timer is switched at once, since disabling it is what keeps
// the screen lit, and the setting is stored for later. The row must be changed before it is passed
// on to be stored.
void MoreSettingVCtrl::brightnessSwitchAction(ui::Switch& sender)
{
    services::Analytics::event("read_more_bright");
    VOZivEruva::event("read_more_bright");
    auto row = settings().readerSetting();
    row->setAlwaysbright(sender.isOn());
    ui::Application::shared().setIdleTimerDisabled(sender.isOn());
    settings().persistentReaderSetting(row);
}

// The update is requested first and the switch corrected afterwards. Turning it on for a book that
// is missing from the shelf, or whose VIP value is not 1, slides the switch back to off; turning
// it off needs no check.
void MoreSettingVCtrl::autoBuyAction(ui::Switch& sender)
{
    auto bookId = ChapterManager::shareChapterManager().bookId();
    RCBookInfoManager::updateBookAutoPurchaseStatusWithBookId(bookId, sender.isOn(), nullptr);
    // Only a VIP book on the shelf keeps the flag: show what is stored.
    if (sender.isOn() && !autoPurchaseApplies(bookId))
        sender.setOn(false, true);
}
