/*
 * Shows a table of books under a header with a text and one button, and adds rows as replies come
 * in. A reply goes from getFreeListFromServerWithPage to pageArrived, which turns its entries into
 * models in m_freeListArray and calls finishLoadBookListWithTips to reload the table and retitle
 * the button. The button's title doubles as state: buyVipTitle picks it from the trial flag and
 * the user record, and commonBuyVIPAction reads it back to decide what a tap does. A subclass
 * reshapes the page by overriding the virtual header and finish methods.
 */
#include "purchases/DUVOFreeListVCtrl.h"

#include "account/DUVOApplication.h"
#include "account/User.h"
#include "account/session/LoginModuleAction.h"
#include "account/session/UserCurrencyRequest.h"
#include "bookdata/DUVONetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ValueReading.h"
#include "platform/services/Analytics.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextDrawing.h"
#include "platform/ui/Window.h"
#include "purchases/MineRechargeVCtrl.h"
#include "shellui/CoverImageCache.h"
#include "shellui/NavigationLook.h"
#include "shellui/PageHelpers.h"
#include "shellui/WeakCall.h"
#include "stats/CountedEvent.h"
#include "storepages/StorePages.h"

#include <cmath>
#include <cstdio>

using foundation::Value;
using foundation::ValueReading;

namespace {

constexpr const char* kHeaderText
    = "免费书单将不定时更新，一波好书正在路上！本书单内作品VIP会员都可以免费畅读哦~";

// Text that fromHex can't read falls back to black, so callers get a colour without checking.
ui::Color freeListColor(const char* text) { return ui::Color::fromHex(text).value_or(ui::Color::black()); }

// May be null, so callers test the result. It is fetched anew for each use, which lets a login
// made while the page is open show up.
std::shared_ptr<User> freeListUser() { return DUVOApplication::sharedApplication().user(); }

} // namespace

// The model.

DUVOFreeListModel DUVOFreeListModel::modelWithDictionary(const Value& book)
{
    DUVOFreeListModel model;
    // A value that isn't an object gives the default model, with bookID 0 and empty texts.
    // pageArrived still appends it, so rows match the reply's entries one to one.
    if (!book.is_object())
        return model;
    model.bookID = ValueReading::integerForKey(book, "id");
    model.title = ValueReading::textForKey(book, "title").value_or("");
    model.image = ValueReading::textForKey(book, "image").value_or("");
    model.author = ValueReading::textForKey(book, "author").value_or("");
    // With no such key, or a value that is neither number nor text, the count stays unset and
    // wordCountText treats it as 0.
    if (const Value* word = ValueReading::member(book, "word")) {
        if (word->is_number())
            model.word = word->get<double>();
        else if (word->is_string())
            model.word = static_cast<double>(ValueReading::integerValue(*word));
    }
    model.ptag = ValueReading::textForKey(book, "ptag").value_or("");
    model.comment = ValueReading::textForKey(book, "comment").value_or("");
    model.privilege = ValueReading::textForKey(book, "privilege").value_or("");
    model.pageCount = ValueReading::integerForKey(book, "pageCount");
    // Splitting an empty string would give one empty tag, which setModel would show as a blank
    // bordered label. The test leaves the array empty instead.
    if (!model.ptag.empty()) {
        std::size_t start = 0;
        while (true) {
            std::size_t comma = model.ptag.find(',', start);
            // For the last piece comma is npos, and npos - start is still long enough for substr
            // to take the rest. "a,b" gives "a" and "b"; "a,,b" gives an empty tag in the middle.
            model.pTagArray.push_back(model.ptag.substr(start, comma - start));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    return model;
}

// The cell.

std::shared_ptr<DUVOFreeListCell> DUVOFreeListCell::make(const std::string& reuseIdentifier)
{
    auto cell = std::make_shared<DUVOFreeListCell>(reuseIdentifier);
    cell->build();
    auto content = cell->contentView();
    cell->m_bookImage = std::make_shared<ui::ImageView>();
    cell->m_bookImage->setContentMode(ui::ContentMode::ScaleAspectFill);
    cell->m_bookImage->setClipsToBounds(true);
    content->addSubview(cell->m_bookImage);
    auto label = [&](double size) {
        auto made = std::make_shared<ui::Label>();
        made->setFont(ui::Font::systemFont(size));
        content->addSubview(made);
        return made;
    };
    cell->m_bookName = label(16);
    cell->m_comment = label(14);
    cell->m_comment->setNumberOfLines(2);
    cell->m_author = label(13);
    cell->m_wordCount = label(13);
    const ui::Color borders[3]
        = { freeListColor("#E1BB9B"), ui::Color::lightGray(), freeListColor("#E1BB9B") };
    for (int i = 0; i < 3; ++i) {
        auto tag = label(12);
        tag->setTextAlignment(ui::TextAlignment::Center);
        tag->setBorderColor(borders[i]);
        tag->setBorderWidth(0.8);
        tag->setCornerRadius(2);
        cell->m_pTags[i] = tag;
    }
    // Clearing touches the image view, the four text labels and the three tags, so it must come
    // after all of them are created.
    cell->setModel(nullptr);
    return cell;
}

DUVOFreeListCell::DUVOFreeListCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier)
{
}

// Counts in units of ten thousand, rounded to a whole number: 126000 gives "13万字", while 4000 and
// an unset count both give "0万字".
std::string DUVOFreeListCell::wordCountText(const std::optional<double>& word)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", word.value_or(0) / 10000);
    return std::string(text) + "万字";
}

// Fills one tag label and records its width; the frame itself is set later by layoutSubviews. The
// index must be 0 to 2, as nothing checks it here.
void DUVOFreeListCell::setPtagLable(int index, const std::string& text)
{
    auto& tag = m_pTags[index];
    tag->setText(text);
    tag->setHidden(false);
    ui::TextStyle style;
    style.font = ui::Font::systemFont(12);
    style.numberOfLines = 0;
    // The text is measured within a width of 100, rounded up and given 6 of padding, which
    // centring splits between the sides: a text 24.3 wide gives 25 + 6 = 31.
    m_tagWidths[index] = std::ceil(ui::TextDrawing::boundingSize(text, style, { 100, 1000 }).width) + 6;
}

// Copies what it shows into the views and keeps no pointer to the model. That matters because
// m_freeListArray may move its elements when a later page is appended.
void DUVOFreeListCell::setModel(const DUVOFreeListModel* model)
{
    if (!model) {
        // A cover still loading for the previous book must not turn up in the cell after it is
        // reused for another.
        CoverImageCache::shared().cancel(*m_bookImage);
        m_bookImage->setImage(nullptr);
        for (auto* label : { &m_bookName, &m_comment, &m_author, &m_wordCount })
            (*label)->setText("");
        for (int i = 0; i < 3; ++i) {
            m_pTags[i]->setText("");
            m_pTags[i]->setHidden(false);
            m_tagWidths[i] = 0;
        }
        setNeedsLayout();
        return;
    }
    const auto placeholder = ui::Image::named("cloud_default_book");
    if (model->image.empty())
        m_bookImage->setImage(placeholder);
    else
        CoverImageCache::shared().setImage(m_bookImage, model->image, placeholder);
    m_bookName->setText(model->title);
    m_bookName->setTextColor(ui::Color::rgb(51, 51, 51));
    m_comment->setText(model->comment);
    m_comment->setTextColor(freeListColor("#999999"));
    m_author->setText(model->author);
    m_author->setTextColor(freeListColor("#e1bb9b"));
    m_wordCount->setText(wordCountText(model->word));
    m_wordCount->setTextColor(freeListColor("#999999"));
    m_pTags[0]->setTextColor(freeListColor("#E1BB9B"));
    m_pTags[1]->setTextColor(freeListColor("#999999"));
    m_pTags[2]->setTextColor(freeListColor("#E1BB9B"));
    // The tags fill the labels from the right; four or more show none.
    const auto& tags = model->pTagArray;
    // The cases of no tags and of four or more leave m_tagWidths alone. They rely on the zeros set
    // by an earlier setModel(nullptr), which cellForRow calls before each fill.
    switch (tags.size()) {
    case 0:
        for (auto& tag : m_pTags)
            tag->setHidden(true);
        break;
    case 1:
    case 2:
        // With one tag, labels 0 and 1 are hidden and the tag goes to label 2; with two, label 0
        // is hidden and the tags go to labels 1 and 2. A zero width takes no room in the layout.
        for (std::size_t i = 0; i < 3 - tags.size(); ++i) {
            m_pTags[i]->setHidden(true);
            m_tagWidths[i] = 0;
        }
        for (std::size_t i = 0; i < tags.size(); ++i)
            setPtagLable(static_cast<int>(3 - tags.size() + i), tags[i]);
        break;
    case 3:
        for (int i = 0; i < 3; ++i)
            setPtagLable(i, tags[static_cast<std::size_t>(i)]);
        break;
    default:
        break;
    }
    setNeedsLayout();
}

void DUVOFreeListCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const double width = contentView()->bounds().width();
    // 15 above, 101 of cover and 15 below make 131, the value of kRowHeight, so the two change
    // together. The text starts at 102, which is 12 past the cover's right edge.
    m_bookImage->setFrame({ 15, 15, 75, 101 });
    const double left = 102, textWidth = std::max(0.0, width - left - 15);
    m_bookName->setFrame({ left, 15, textWidth, 20 });
    m_comment->setFrame({ left, 40, textWidth, 38 });
    // The tags from the right edge leftwards; the author and the word count before them.
    double right = width - 15;
    // With a width of 375 and tag widths 0, 31, 31, tag 2 starts at 329 and tag 1 at 293, and
    // right ends at 288. The gap of 5 is skipped for a zero width, so an empty tag shifts nothing.
    for (int i = 2; i >= 0; --i) {
        const double tagWidth = m_tagWidths[i];
        m_pTags[i]->setFrame({ right - tagWidth, 94, tagWidth, 18 });
        right -= tagWidth + (tagWidth > 0 ? 5 : 0);
    }
    // A long author name is capped at 100 so that it leaves room for the word count and the tags.
    const double authorWidth = std::min(std::ceil(m_author->sizeThatFits({ 100, 18 }).width), 100.0);
    m_author->setFrame({ left, 94, authorWidth, 18 });
    const double countLeft = left + authorWidth + 10;
    // The word count takes what is left between author and tags. Where wide tags leave nothing,
    // the width is 0 rather than negative.
    m_wordCount->setFrame({ countLeft, 94, std::max(0.0, right - countLeft), 18 });
}

// The page.

DUVOFreeListVCtrl::DUVOFreeListVCtrl() { setHidesBottomBarWhenPushed(true); }

DUVOFreeListVCtrl::~DUVOFreeListVCtrl() = default;

// Works only once a shared_ptr owns the page, so it can't be used from the constructor.
std::weak_ptr<DUVOFreeListVCtrl> DUVOFreeListVCtrl::weakSelf()
{
    return std::static_pointer_cast<DUVOFreeListVCtrl>(shared_from_this());
}

// Both pixel sides must match a listed size exactly; other screens get 175. layoutHeader gives the
// text whatever height the button and margins leave over.
double DUVOFreeListVCtrl::headerHeight() const
{
    const ui::Size pixels = ui::Screen::main().pixelSize();
    if (pixels.width == 750 && pixels.height == 1334)
        return 155;
    if (pixels.width == 1242 && pixels.height == 2208)
        return 150;
    return 175;
}

void DUVOFreeListVCtrl::buildHeader()
{
    m_vipLabel = std::make_shared<ui::AttributedLabel>();
    m_vipLabel->setText(kHeaderText);
    m_vipLabel->setFont(ui::Font::systemFont(14));
    m_vipLabel->setTextColor(freeListColor("#666666"));
    m_vipLabel->setNumberOfLines(0);
    // Offset 26 and length 3 cover "VIP" in kHeaderText, counted in characters and not in bytes. A
    // change to the text before that word needs a new offset.
    m_vipLabel->addSpan({ 26, 3, ui::Color::rgb(255, 159, 81), std::nullopt, false });
    m_tableHeaderView->addSubview(m_vipLabel);
    m_buyVip = ui::Button::make();
    m_tableHeaderView->addSubview(m_buyVip);
}

void DUVOFreeListVCtrl::layoutHeader()
{
    const double width = m_tableHeaderView->bounds().width();
    const double height = m_tableHeaderView->bounds().height();
    // The button keeps 20 below it and the text ends 12 above it: at a height of 175 the text is
    // 87 high and ends at 99, and the button runs from 111 to 155.
    m_vipLabel->setFrame({ 15, 12, width - 30, height - 12 - 44 - 20 - 12 });
    m_buyVip->setFrame({ 15, height - 44 - 20, width - 30, 44 });
}

// headerHeight, buildHeader, layoutHeader and sectionHeaderHeight are virtual, so a subclass's
// versions run in here, before the rest of its own viewDidLoad. The header view must exist before
// buildHeader adds to it, and is laid out before the table receives it.
void DUVOFreeListVCtrl::viewDidLoad()
{
    DUVOVCtrl::viewDidLoad();
    NavigationLook::customNavigationTitle(*this, kTitle);
    view()->setBackgroundColor(ui::Color::rgb(245, 245, 245));
    m_tableView = std::make_shared<ui::TableView>(view()->bounds(), ui::TableViewStyle::Plain);
    m_tableView->setBackgroundColor(ui::Color::white(1));
    m_tableHeaderView
        = std::make_shared<ui::View>(ui::Rect { 0, 0, m_tableView->bounds().width(), headerHeight() });
    m_tableHeaderView->setBackgroundColor(ui::Color::white(1));
    buildHeader();
    layoutHeader();
    m_tableView->setTableHeaderView(m_tableHeaderView);
    m_tableView->setTableFooterView(std::make_shared<ui::View>(ui::Rect { 0, 0, 0, 0 }));
    m_tableView->setRowHeight(kRowHeight);
    m_tableView->setSectionHeaderHeight(sectionHeaderHeight());
    m_tableView->registerCell(
        DUVOFreeListCell::kIdentifier, [](const std::string& id) { return DUVOFreeListCell::make(id); });
    auto self = std::static_pointer_cast<DUVOFreeListVCtrl>(shared_from_this());
    // The aliasing constructor points at the interface base but shares the page's own reference
    // count. A shared_ptr made from the bare pointer would start a second count and delete the
    // page twice.
    m_tableView->setDataSource(
        std::shared_ptr<ui::TableViewDataSource>(self, static_cast<ui::TableViewDataSource*>(this)));
    m_tableView->setDelegate(
        std::shared_ptr<ui::TableViewDelegate>(self, static_cast<ui::TableViewDelegate*>(this)));
    view()->addSubview(m_tableView);
    m_page = 1;
    getFreeListFromServerWithPage(m_page);
    std::weak_ptr<DUVOFreeListVCtrl> weak = self;
    // The callback reads m_page at the moment of the pull, so it asks for the page after the last
    // one that arrived, or for a failed one again.
    m_footer = LoadMoreFooter::make(view()->bounds().width(),
        weakCall(weak, [](DUVOFreeListVCtrl& page) { page.getFreeListFromServerWithPage(page.m_page); }));
    m_tableView->setTableFooterView(m_footer);
    m_buyVip->setBackgroundImage(
        ui::Image::filled(freeListColor("#FF9F51"), { 10, 10 }), ui::ControlStateNormal);
    m_buyVip->setBackgroundImage(
        ui::Image::filled(ui::Color::rgb(223, 138, 66), { 10, 10 }), ui::ControlStateHighlighted);
    m_buyVip->setTitleColor(ui::Color::white(1), ui::ControlStateNormal);
    m_buyVip->setTitleColor(ui::Color::white(1), ui::ControlStateHighlighted);
    m_buyVip->titleLabel()->setFont(ui::Font::systemFont(16));
    m_buyVip->setCornerRadius(4);
    m_buyVip->setClipsToBounds(true);
    // gotoBuyVIP is virtual, so a tap reaches a subclass's override through this pointer too.
    m_buyVip->addTarget(weak, &DUVOFreeListVCtrl::gotoBuyVIP, ui::ControlEventTouchUpInside);
}

void DUVOFreeListVCtrl::viewWillAppear(bool animated)
{
    DUVOVCtrl::viewWillAppear(animated);
    std::weak_ptr<DUVOFreeListVCtrl> weak = weakSelf();
    // Logging in changes the user record that the button's title depends on. Storing the new
    // observation in the member replaces the one from the previous appearance.
    m_loginObservation = foundation::NotificationCenter::defaultCenter().addObserver(
        LoginModuleAction::kLoginSuccessNotification, weakCall(weak, &DUVOFreeListVCtrl::updateBuyVIPState));
    // A VIP state that changed elsewhere (bought, a trial taken in) shows here too.
    m_userObservation = foundation::NotificationCenter::defaultCenter().addObserver(
        DUVOApplication::kUserDidChangeNotification, [weak](const foundation::Notification&) {
            auto page = weak.lock();
            if (page && page->m_buyVip && page->m_buyVip->currentTitle() != page->buyVipTitle())
                page->updateBuyVIPState();
        });
}

void DUVOFreeListVCtrl::viewDidLayoutSubviews()
{
    DUVOVCtrl::viewDidLayoutSubviews();
    if (m_tableView)
        m_tableView->setFrame(view()->bounds());
}

void DUVOFreeListVCtrl::getFreeListFromServerWithPage(long page)
{
    // One page at a time: a pull while a page is on its way waits for it.
    if (m_loading)
        return;
    // Set before the request starts and cleared at the top of pageArrived, for failed replies as
    // well; otherwise one failure would block later pages.
    m_loading = true;
    PageHelpers::showNetworkLoading(*this);
    std::weak_ptr<DUVOFreeListVCtrl> weak = weakSelf();
    DUVONetworkAPIClient::sharedClient().startPublicRequest(DUVORequest::getFreeListDataWithPage(page),
        weakCall(weak, [page](DUVOFreeListVCtrl& self, std::shared_ptr<DUVOResponse> response) {
            // A null response becomes a default one, so pageArrived still runs and ends the
            // loading state.
            self.pageArrived(page, response ? *response : DUVOResponse());
        }));
}

void DUVOFreeListVCtrl::pageArrived(long page, const DUVOResponse& response)
{
    // The loading state and the footer's refresh end before the checks below, because those may
    // return early.
    m_loading = false;
    PageHelpers::hideNetworkLoading(*this);
    if (m_footer)
        m_footer->endRefreshing();
    // A failed page is asked for again by the next pull.
    if (response.error() || response.retCode() != 1 || page != m_page)
        return;
    const Value* reply = response.objectData();
    // Moves on even if the reply has no list in it. With a pageCount of 3, the reply for page 3
    // makes m_page 4 and the footer goes; a missing pageCount reads as 0, so the footer goes after
    // the first page.
    m_page = page + 1;
    const std::int64_t pageCount = reply ? ValueReading::integerForKey(*reply, "pageCount") : 0;
    if (m_footer && m_page > pageCount) {
        m_tableView->setTableFooterView(std::make_shared<ui::View>(ui::Rect { 0, 0, 0, 0 }));
        m_footer.reset();
    }
    if (const Value* data = reply ? ValueReading::member(*reply, "data") : nullptr;
        data && data->is_array()) {
        for (const auto& book : *data)
            m_freeListArray.push_back(DUVOFreeListModel::modelWithDictionary(book));
    }
    // A reply without this flag keeps the value from before. It is read ahead of the finish call,
    // which uses it to choose the button's title.
    if (const Value* trial = reply ? ValueReading::member(*reply, "vipTrial") : nullptr;
        trial && (trial->is_number() || trial->is_boolean()))
        m_experienceVIP = ValueReading::boolValue(*trial);
    finishLoadBookListWithTips(reply ? ValueReading::textForKey(*reply, "privilege").value_or("") : "");
}

// Called after the new books and the trial flag are stored, as both steps read them. The tips are
// for overrides; this version doesn't show them.
void DUVOFreeListVCtrl::finishLoadBookListWithTips(const std::string& tips)
{
    (void)tips;
    m_tableView->reloadData();
    updateBuyVIPState();
}

// The trial is offered only when the trial flag is off and the user is missing or has vip_status
// 0. Either the flag or a non-zero status is enough for the renew title.
std::string DUVOFreeListVCtrl::buyVipTitle() const
{
    auto user = freeListUser();
    return !m_experienceVIP && (!user || user->vip_status == 0) ? kTrialTitle : kRenewTitle;
}

// Sends the analytics event on each call that ends in the trial title, even when the button
// already shows it, so avoid needless calls.
void DUVOFreeListVCtrl::updateBuyVIPState()
{
    if (!m_buyVip)
        return;
    if (buyVipTitle() == kTrialTitle) {
        m_buyVip->setTitle(kTrialTitle, ui::ControlStateNormal);
        services::Analytics::event("VIPinfor_free");
    } else {
        m_buyVip->setTitle(kRenewTitle, ui::ControlStateNormal);
    }
}

void DUVOFreeListVCtrl::gotoBuyVIP()
{
    stats::countEvent("VIPlist_buy");
    commonBuyVIPAction();
}

// The login check comes before the title, so a user who isn't properly logged in goes to the login
// whatever the button says.
void DUVOFreeListVCtrl::commonBuyVIPAction()
{
    const std::string title = m_buyVip ? m_buyVip->currentTitle() : "";
    auto user = freeListUser();
    // An automatically registered account counts as not logged in.
    if (!user || user->is_auto_register != 0) {
        DUVOApplication::sharedApplication().setSelectLoginStyle(1);
        auto window = ui::Application::shared().keyWindow();
        auto root = window ? window->rootViewController() : nullptr;
        // The result callback is empty because the login notification observed in viewWillAppear
        // retitles the button. The tap isn't resumed after the login; the user taps again.
        LoginModuleAction::sharedAction().loginOrRegisterWithBaseViewController(
            root ? root : shared_from_this(), true, true, [](bool) {});
        return;
    }
    if (title == kRenewTitle || title == kBuyTitle) {
        DUVOApplication::sharedApplication().setRechargeStyle(DUVOApplication::RechargeFromVipPurchase);
        if (auto* navigation = navigationController())
            navigation->pushViewController(std::make_shared<VIPRechargeViewController>(), true);
        return;
    }
    // A button that has no title yet also ends here, so a tap before the first reply does nothing.
    // m_trialAsked stops a second tap from sending another trial request while one is pending.
    if (title != kTrialTitle || m_trialAsked)
        return;
    services::Analytics::event("VIPlist_free");
    m_trialAsked = true;
    std::weak_ptr<DUVOFreeListVCtrl> weak = weakSelf();
    DUVONetworkAPIClient::sharedClient().startPublicRequest(DUVORequest::freeExperienceVIP(),
        weakCall(weak, [](DUVOFreeListVCtrl& self, std::shared_ptr<DUVOResponse> response) {
            self.trialAnswered(response ? *response : DUVOResponse());
        }));
}

void DUVOFreeListVCtrl::trialAnswered(const DUVOResponse& response)
{
    // Cleared for either outcome, so a failed request can be tried again.
    m_trialAsked = false;
    const bool granted = !response.error() && response.retCode() == 1;
    auto alert = ui::AlertController::make("提示", granted ? kTrialGranted : kTrialFailed);
    alert->addAction({ "确定", ui::AlertActionStyle::Cancel, nullptr });
    presentViewController(alert, true);
    // The flag switches the button to the renew title at once, while the user record may still
    // hold the old vip_status.
    m_experienceVIP = granted;
    updateBuyVIPState();
    // The service now counts the user as VIP: the record, and every page
    // showing it, learn the new state and its end from the service.
    if (granted)
        UserCurrencyRequest::send();
}

int DUVOFreeListVCtrl::numberOfRows(ui::TableView&, int) { return static_cast<int>(m_freeListArray.size()); }

std::shared_ptr<ui::TableViewCell> DUVOFreeListVCtrl::cellForRow(
    ui::TableView& table, ui::IndexPath indexPath)
{
    auto cell = std::static_pointer_cast<DUVOFreeListCell>(
        table.dequeueReusableCell(DUVOFreeListCell::kIdentifier));
    if (!cell)
        return cell;
    // A reused cell still holds another book. Clearing it first cancels that book's cover and
    // zeroes the tag widths, and leaves the cell blank if the row is out of range.
    cell->setModel(nullptr);
    if (indexPath.row >= 0 && indexPath.row < static_cast<int>(m_freeListArray.size()))
        cell->setModel(&m_freeListArray[static_cast<std::size_t>(indexPath.row)]);
    return cell;
}

std::shared_ptr<ui::View> DUVOFreeListVCtrl::viewForHeader(ui::TableView&, int)
{
    auto header
        = std::make_shared<ui::View>(ui::Rect { 0, 0, view()->bounds().width(), sectionHeaderHeight() });
    header->setBackgroundColor(ui::Color::rgb(245, 245, 245));
    return header;
}

void DUVOFreeListVCtrl::didSelectRow(ui::TableView& table, ui::IndexPath indexPath)
{
    table.deselectRow(indexPath, true);
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(m_freeListArray.size()))
        return;
    // The detail page gets its book's ID before it is pushed, so the ID is there when its view
    // loads.
    auto detail = std::make_shared<DUVODetailFreeListVCtrl>();
    detail->setDetailID(
        static_cast<std::int32_t>(m_freeListArray[static_cast<std::size_t>(indexPath.row)].bookID));
    pushVCtrl(detail, true);
}

// Prefers the navigation controller at the root of the key window and falls back to the page's
// own. With neither, nothing is pushed.
void DUVOFreeListVCtrl::pushVCtrl(const std::shared_ptr<ui::ViewController>& page, bool animated)
{
    auto window = ui::Application::shared().keyWindow();
    auto root = window ? std::dynamic_pointer_cast<ui::NavigationController>(window->rootViewController())
                       : nullptr;
    auto* navigation = root ? root.get() : navigationController();
    if (navigation)
        navigation->pushViewController(page, animated);
}

void DUVOFreeListVCtrl::scrollViewDidScroll(ui::ScrollView& list)
{
    // The section header scrolls away with the rows instead of sticking.
    const double y = list.contentOffset().y, limit = sectionHeaderHeight();
    // With a limit of 7, an offset of 3 gives a top inset of -3 and an offset of 20 gives -7. A
    // negative offset, from pulling the list down, leaves the inset as it was.
    ui::EdgeInsets insets = list.contentInset();
    if (y >= 0 && y <= limit)
        insets.top = -y;
    else if (y > limit)
        insets.top = -limit;
    else
        return;
    // Past the limit the value stays the same, so further scrolling doesn't set the inset again.
    if (insets != list.contentInset())
        list.setContentInset(insets);
}

void DUVOFreeListVCtrl::scrollViewDidEndDragging(ui::ScrollView& list, bool willDecelerate)
{
    (void)willDecelerate;
    // The footer sees the end of the drag here and may ask for the next page. It is null once the
    // last page has arrived.
    if (m_footer)
        m_footer->scrollViewDidEndDragging(list);
}
