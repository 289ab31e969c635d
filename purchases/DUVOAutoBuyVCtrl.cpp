#include "purchases/DUVOAutoBuyVCtrl.h"

#include "bookdata/RCBookInfoManager.h"
#include "platform/foundation/Queue.h"
#include "platform/foundation/ValueReading.h"
#include "platform/ui/Font.h"
#include "platform/ui/NavigationController.h"
#include "shellui/NavigationLook.h"
#include "shellui/WeakCall.h"
#include "stats/CountedEvent.h"

using foundation::Value;
using foundation::ValueReading;

RCBookAutoPurchaseSettingCell::RCBookAutoPurchaseSettingCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier)
{
}

std::shared_ptr<RCBookAutoPurchaseSettingCell> RCBookAutoPurchaseSettingCell::make()
{
    auto cell = std::make_shared<RCBookAutoPurchaseSettingCell>();
    cell->build();
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->m_bookNameLabel = std::make_shared<ui::Label>();
    cell->m_bookNameLabel->setFont(ui::Font::systemFont(15));
    cell->m_bookNameLabel->setTextColor(ui::Color::rgb(51, 51, 51));
    cell->contentView()->addSubview(cell->m_bookNameLabel);
    cell->m_switch = ui::Switch::make();
    cell->m_switch->addTarget(std::weak_ptr<RCBookAutoPurchaseSettingCell>(cell),
        &RCBookAutoPurchaseSettingCell::switchTapped, ui::ControlEventValueChanged);
    cell->contentView()->addSubview(cell->m_switch);
    return cell;
}

void RCBookAutoPurchaseSettingCell::initCellWithData(const Value& book)
{
    if (book.is_null())
        return;
    m_data = book;
    m_bookNameLabel->setText(ValueReading::textForKey(book, "title").value_or(""));
    m_switch->setOn(ValueReading::integerForKey(book, "autoBuy") != 0);
    contentView()->bringSubviewToFront(m_switch.get());
}

void RCBookAutoPurchaseSettingCell::switchTapped()
{
    if (auto listener = delegate.lock())
        listener->updateBookAutoPurchaseStatus(m_switch->isOn(), m_data);
}

void RCBookAutoPurchaseSettingCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const auto bounds = contentView()->bounds();
    const double switchX = bounds.width() - kSwitchInset;
    m_switch->setFrame(
        { switchX, (bounds.height() - ui::Switch::kHeight) / 2, ui::Switch::kWidth, ui::Switch::kHeight });
    m_bookNameLabel->setFrame({ 15, 0, std::max(0.0, switchX - 25), bounds.height() });
}

void DUVOAutoBuyVCtrl::viewDidLoad()
{
    DUVOVCtrl::viewDidLoad();
    NavigationLook::customNavigationTitle(*this, kTitle);
    view()->setBackgroundColor(ui::Color::rgb(245, 245, 245));

    m_tableView = std::make_shared<ui::TableView>(view()->bounds());
    m_tableView->registerCell(RCBookAutoPurchaseSettingCell::kIdentifier,
        [](const std::string&) { return RCBookAutoPurchaseSettingCell::make(); });
    auto self = shared_from_this();
    m_tableView->setDataSource(
        std::shared_ptr<ui::TableViewDataSource>(self, static_cast<ui::TableViewDataSource*>(this)));
    m_tableView->setDelegate(
        std::shared_ptr<ui::TableViewDelegate>(self, static_cast<ui::TableViewDelegate*>(this)));
    // No separators below the last row.
    m_tableView->setTableFooterView(std::make_shared<ui::View>());
    view()->addSubview(m_tableView);

    m_lable = std::make_shared<ui::Label>();
    m_lable->setText(kEmptyText);
    m_lable->setFont(ui::Font::systemFont(14));
    m_lable->setTextColor(ui::Color::gray());
    m_lable->setTextAlignment(ui::TextAlignment::Center);
    m_lable->setHidden(true);
    view()->addSubview(m_lable);

    initSettingTableViewData();
}

void DUVOAutoBuyVCtrl::viewDidLayoutSubviews()
{
    DUVOVCtrl::viewDidLayoutSubviews();
    m_tableView->setFrame(view()->bounds());
    m_lable->setFrame({ 0, 20, view()->bounds().width(), 21 });
}

void DUVOAutoBuyVCtrl::initSettingTableViewData()
{
    // The shelf is read through the main context, so on the main queue.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    foundation::Queue::main().async([weak] {
        auto self = std::dynamic_pointer_cast<DUVOAutoBuyVCtrl>(weak.lock());
        if (!self)
            return;
        auto books = RCBookInfoManager::getAllPurchaseBooks();
        if (books && !books->empty())
            self->m_booksArray = RCBookInfoManager::parseEntityToDictionary(*books);
        else
            self->m_booksArray = Value::array();
        self->m_lable->setHidden(!self->m_booksArray.empty());
        self->m_tableView->reloadData();
    });
}

void DUVOAutoBuyVCtrl::dismiss()
{
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}

int DUVOAutoBuyVCtrl::numberOfRows(ui::TableView&, int) { return static_cast<int>(m_booksArray.size()); }

std::shared_ptr<ui::TableViewCell> DUVOAutoBuyVCtrl::cellForRow(ui::TableView& table, ui::IndexPath indexPath)
{
    auto cell = std::static_pointer_cast<RCBookAutoPurchaseSettingCell>(
        table.dequeueReusableCell(RCBookAutoPurchaseSettingCell::kIdentifier));
    if (!cell)
        return cell;
    auto self = shared_from_this();
    cell->delegate
        = std::shared_ptr<BookPurchaseSettingDelegate>(self, static_cast<BookPurchaseSettingDelegate*>(this));
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(m_booksArray.size()))
        cell->initCellWithData(m_booksArray[static_cast<std::size_t>(indexPath.row)]);
    return cell;
}

void DUVOAutoBuyVCtrl::didSelectRow(ui::TableView& table, ui::IndexPath indexPath)
{
    table.deselectRow(indexPath, false);
}

void DUVOAutoBuyVCtrl::updateBookAutoPurchaseStatus(bool on, const Value& book)
{
    stats::countEvent(kSwitchEvent);
    const std::string bookId = ValueReading::textForKey(book, "bookId").value_or("");
    if (bookId.empty())
        return;
    auto weak = weakPage(*this);
    // The completion runs on the store's writer after its save.
    RCBookInfoManager::updateBookAutoPurchaseStatusWithBookId(bookId, on, [weak] {
        foundation::Queue::main().async(weakCall(weak, &DUVOAutoBuyVCtrl::initSettingTableViewData));
    });
}
