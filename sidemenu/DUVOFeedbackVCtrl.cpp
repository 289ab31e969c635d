/*
 * Runs the feedback page: an input form as the table's header view, and the common questions as
 * its rows. Loading the view builds the form, then the table, and last the refresh controls, which
 * start the first request when the network is reachable. m_paging holds the questions, their
 * heights and the page position, and the table methods read from it. Sending goes through m_model
 * and reports in m_hud. Request callbacks hold the page weakly, so an answer may arrive after the
 * page is gone.
 */
#include "sidemenu/DUVOFeedbackVCtrl.h"

#include "account/DUVOApplication.h"
#include "platform/foundation/Unicode.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "shell/Commons.h"
#include "shellui/APNotificationCenter.h"
#include "shellui/NavigationLook.h"
#include "shellui/WeakCall.h"
#include "sidemenu/DUVOFeedBackCell.h"
#include "sidemenu/DUVOMyFeedBackViewController.h"

#include <utility>

namespace {

constexpr const char* kFeedbackPlainCell = "cell";
// The button ends at 170 + 40 = 210, and 15 more make the margin below it.
constexpr double kFeedbackHeaderHeight = 225;

// Makes an image that stretches in a single point: for a height of 40 the fixed edges are 10 and
// 29, which leaves 1, and the widths 12 and width - 13 leave 1 as well. The lower bound of zero
// keeps a tiny image from giving negative edges. A missing image gives null.
std::shared_ptr<ui::Image> stretchedButtonImage(const char* name)
{
    auto image = ui::Image::named(name);
    if (!image)
        return nullptr;
    const ui::Size size = image->size();
    return image->resizable({ 10, 12, std::max(0.0, size.height - 11), std::max(0.0, size.width - 13) });
}

// Counts UTF-16 units, not bytes: a common Chinese character is one unit but three bytes in UTF-8,
// and an emoji beyond the basic plane is two units.
std::size_t inputLength(const std::string& text) { return foundation::Unicode::toUtf16(text).size(); }

} // namespace

// Needs no page object, so the failure callback can call it before checking whether the page still
// exists.
void DUVOFeedbackVCtrl::tellLoadFailure(MessagesModel::ListFailure failure)
{
    switch (failure) {
    case MessagesModel::ListFailure::NoNetwork:
        // The request client has told the user already.
        break;
    case MessagesModel::ListFailure::TimedOut:
        APNotificationCenter::hideLoading();
        APNotificationCenter::showMessage(Commons::kNoNetworkMessage, Commons::kNoNetworkMessageSeconds);
        break;
    case MessagesModel::ListFailure::Failed:
        APNotificationCenter::showMessage(kLoadFailed, 1);
        break;
    }
}

std::weak_ptr<DUVOFeedbackVCtrl> DUVOFeedbackVCtrl::weakSelf()
{
    // Works only while a shared_ptr owns the page, so it cannot be used from the constructor.
    return std::static_pointer_cast<DUVOFeedbackVCtrl>(shared_from_this());
}

void DUVOFeedbackVCtrl::viewDidLoad()
{
    DUVOVCtrl::viewDidLoad();
    NavigationLook::customNavigationTitle(*this, kTitle);
    view()->setBackgroundColor(ui::Color::white(1));
    // Must come before the table is set up, which takes m_tableHeaderView as its header.
    buildHeader();

    m_tableView = std::make_shared<ui::TableView>(view()->bounds(), ui::TableViewStyle::Plain);
    m_tableView->setShowsSeparators(false);
    m_tableView->setAlwaysBounceVertical(true);
    m_tableView->registerCell(
        DUVOFeedBackCell::kIdentifier, [](const std::string& id) { return DUVOFeedBackCell::make(id); });
    m_tableView->registerCell(kFeedbackPlainCell, [](const std::string& id) {
        auto cell = ui::TableViewCell::make(ui::TableViewCellStyle::Default, id);
        cell->setBackgroundColor(ui::Color::rgb(240, 240, 240));
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        return cell;
    });
    m_tableView->registerCell(DUVOFeedBackSeparateCell::kIdentifier,
        [](const std::string& id) { return DUVOFeedBackSeparateCell::make(id); });
    m_tableView->setTableHeaderView(m_tableHeaderView);
    auto self = std::static_pointer_cast<DUVOFeedbackVCtrl>(shared_from_this());
    // This pointer shares ownership with the page but points at its data source base, whose
    // address can differ from the page's own under multiple inheritance. The delegates are passed
    // the same way.
    m_tableView->setDataSource(
        std::shared_ptr<ui::TableViewDataSource>(self, static_cast<ui::TableViewDataSource*>(this)));
    m_tableView->setDelegate(
        std::shared_ptr<ui::TableViewDelegate>(self, static_cast<ui::TableViewDelegate*>(this)));
    view()->addSubview(m_tableView);

    // Old rows and page state go before setupRefresh() can start a new load.
    m_paging->clear();
    setupRefresh();
}

void DUVOFeedbackVCtrl::buildHeader()
{
    const double width = ui::Screen::main().bounds().width();
    m_tableHeaderView = std::make_shared<ui::View>(ui::Rect { 0, 0, width, kFeedbackHeaderHeight });
    m_tableHeaderView->setBackgroundColor(ui::Color::white(1));

    // The placeholder is a second text view with the same frame as the input, added first so that
    // it lies beneath. The input's clear background lets it show through, and textViewDidChange()
    // hides it once there is text.
    m_backTextView = std::make_shared<ui::TextView>(ui::Rect { 15, 15, width - 30, 120 });
    m_backTextView->setEditable(false);
    m_backTextView->setUserInteractionEnabled(false);
    m_backTextView->setFont(ui::Font::systemFont(15));
    m_backTextView->setTextColor(ui::Color::white(0.6));
    m_backTextView->setText(kPlaceholder);
    m_tableHeaderView->addSubview(m_backTextView);

    m_feedBackTextView = std::make_shared<ui::TextView>(ui::Rect { 15, 15, width - 30, 120 });
    m_feedBackTextView->setBackgroundColor(ui::Color::clear());
    m_feedBackTextView->setFont(ui::Font::systemFont(15));
    m_feedBackTextView->setTextColor(ui::Color::rgb(51, 51, 51));
    m_feedBackTextView->setBorderWidth(0.5);
    // The grey level stands in if the hex string does not parse.
    m_feedBackTextView->setBorderColor(ui::Color::fromHex("#7d7d7d").value_or(ui::Color::white(0.49)));
    m_feedBackTextView->setCornerRadius(5);
    m_feedBackTextView->setDelegate(
        std::shared_ptr<ui::TextViewDelegate>(std::static_pointer_cast<DUVOFeedbackVCtrl>(shared_from_this()),
            static_cast<ui::TextViewDelegate*>(this)));
    m_tableHeaderView->addSubview(m_feedBackTextView);

    m_remainTextLable = std::make_shared<ui::AttributedLabel>();
    m_remainTextLable->setFrame({ 15, 140, width - 30, 20 });
    m_remainTextLable->setFont(ui::Font::systemFont(13));
    m_remainTextLable->setTextColor(ui::Color::white(0.6));
    m_remainTextLable->setTextAlignment(ui::TextAlignment::Right);
    m_tableHeaderView->addSubview(m_remainTextLable);
    // Writes to m_remainTextLable, so the label has to exist by now.
    resetRemainLabel();

    m_feedBackButton = ui::Button::make({ 15, 170, width - 30, 40 });
    m_feedBackButton->setCornerRadius(5);
    m_feedBackButton->setClipsToBounds(true);
    m_feedBackButton->setBackgroundImage(stretchedButtonImage("Login_btn_normal"), ui::ControlStateNormal);
    m_feedBackButton->setBackgroundImage(
        stretchedButtonImage("Login_btn_highlight"), ui::ControlStateHighlighted);
    m_feedBackButton->setTitle("提交", ui::ControlStateNormal);
    m_feedBackButton->setTitleColor(ui::Color::white(1), ui::ControlStateNormal);
    m_feedBackButton->titleLabel()->setFont(ui::Font::systemFont(16));
    m_feedBackButton->addTarget(
        weakSelf(), &DUVOFeedbackVCtrl::feedBackButtonDidClick, ui::ControlEventTouchUpInside);
    m_tableHeaderView->addSubview(m_feedBackButton);
}

void DUVOFeedbackVCtrl::viewWillAppear(bool animated)
{
    DUVOVCtrl::viewWillAppear(animated);
    auto weak = weakSelf();
    NavigationLook::setNavigationDeruRavaStyle(*this, weakCall(weak, &DUVOFeedbackVCtrl::back));
    NavigationLook::customNavigationTitle(*this, kTitle);
    // Read again on each appearance, so the dot follows the unread count after a visit to the
    // replies. Without a user there is no dot.
    auto user = DUVOApplication::sharedApplication().user();
    NavigationLook::rightNavigationItemWithTitle(
        *this, kReplyButton, user && user->message > 0, weakCall(weak, &DUVOFeedbackVCtrl::replyButton));
}

void DUVOFeedbackVCtrl::viewDidLayoutSubviews()
{
    DUVOVCtrl::viewDidLayoutSubviews();
    // Layout may run before viewDidLoad() has created the table.
    if (m_tableView)
        m_tableView->setFrame(view()->bounds());
}

void DUVOFeedbackVCtrl::replyButton()
{
    if (auto* nav = navigationController())
        nav->pushViewController(std::make_shared<DUVOMyFeedBackViewController>(), true);
}

void DUVOFeedbackVCtrl::resetRemainLabel() { setRemainLableRangeText(kMaxLength, ui::Color::white(0.6)); }

// Puts the number into kRemainFormat and colours it. The format must contain "%@": without it,
// find() returns npos and replace() throws.
void DUVOFeedbackVCtrl::setRemainLableRangeText(std::size_t remaining, const ui::Color& color)
{
    const std::string number = std::to_string(remaining);
    std::string text = kRemainFormat;
    const std::size_t at = text.find("%@");
    text.replace(at, 2, number);
    m_remainTextLable->setTextColor(color);
    m_remainTextLable->setText(text);
    ui::AttributedLabel::Span span;
    // The position found is a byte offset, while the span is given in UTF-16 units. The five
    // characters before the number take 15 bytes but 5 units, so 200 left gives location 5 and
    // length 3. Digits are one unit each, so their byte count serves as the length. The span
    // follows setText() because it refers to the new text.
    span.location = static_cast<std::int64_t>(inputLength(text.substr(0, at)));
    span.length = static_cast<std::int64_t>(number.size());
    span.color = ui::Color::fromHex("#ff9f51");
    m_remainTextLable->addSpan(span);
}

bool DUVOFeedbackVCtrl::shouldChangeText(
    ui::TextView& textView, ui::TextRange, const std::string& replacement)
{
    // Return closes the keyboard instead of breaking the line.
    if (replacement == "\n") {
        textView.resignFirstResponder();
        return false;
    }
    return true;
}

// Enforces the length limit after the change and updates the counter. Marked text is what an input
// method is still composing.
void DUVOFeedbackVCtrl::textViewDidChange(ui::TextView& textView)
{
    std::u16string text = foundation::Unicode::toUtf16(textView.text());
    const auto marked = textView.markedRange();
    m_backTextView->setHidden(!text.empty());
    // Text still being composed is not cut, since that would break the composition; the limit
    // applies at the next change without marked text. If unit 200 is the first half of a surrogate
    // pair, the cut moves back to 199 and the counter then shows 1.
    if (text.size() > kMaxLength && !marked) {
        std::size_t cut = kMaxLength;
        // Never half of a surrogate pair.
        if (text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF)
            --cut;
        text.resize(cut);
        textView.setText(foundation::Unicode::toUtf8(text));
    }
    // Composing units do not count yet: 198 units with 4 of them marked count as 194 and leave 6.
    // Both subtractions are guarded because the types are unsigned and would wrap below zero.
    const std::size_t composing = marked ? marked->length : 0;
    const std::size_t typed = text.size() > composing ? text.size() - composing : 0;
    setRemainLableRangeText(typed >= kMaxLength ? 0 : kMaxLength - typed, ui::Color::white(0.6));
}

void DUVOFeedbackVCtrl::feedBackButtonDidClick()
{
    // Sends the text as it stands in the field; the length limit was applied while typing.
    const std::string text = m_feedBackTextView->text();
    if (text.empty()) {
        APNotificationCenter::showMessage(kEmptyInput, 1);
        return;
    }
    m_feedBackTextView->resignFirstResponder();
    if (!Commons::isNetworkReachabilityShowNoMessage()) {
        APNotificationCenter::showMessage(kNoNetwork, 1);
        return;
    }
    // Takes down the indicator of an earlier send before m_hud is replaced, so that two do not
    // overlap.
    if (m_hud)
        m_hud->hide(false);
    m_hud = ui::ProgressHUD::addTo(*view());
    APNotificationCenter::showHUD(kSending, *view(), m_hud);
    auto weak = weakSelf();
    // The callbacks keep this indicator themselves, so a late answer to an earlier send changes
    // its own indicator and not the current one.
    auto hud = m_hud;
    m_model.sendMessage(
        text,
        [weak, hud] {
            // The indicator is finished before the page is checked, so it closes even when the
            // page is gone.
            hud->setMode(ui::ProgressHUD::Mode::Text);
            hud->setLabelText(kSent);
            hud->hide(true, 1);
            auto self = weak.lock();
            if (!self)
                return;
            // Counter, input and placeholder are each reset here, so the form does not rely on a
            // change notice for text set by code.
            self->resetRemainLabel();
            self->m_feedBackTextView->setText("");
            self->m_backTextView->setHidden(false);
        },
        [hud](std::optional<std::string>, bool) {
            // The reason passed in is ignored: each failed send shows the same message. The input
            // is left as it was, so the user can send it again.
            hud->setMode(ui::ProgressHUD::Mode::Text);
            hud->setLabelText(kSendFailed);
            hud->hide(true, 1);
        });
}

void DUVOFeedbackVCtrl::setupRefresh()
{
    auto weak = weakSelf();
    m_header = PullDownRefresh::addTo(*m_tableView, weakCall(weak, &DUVOFeedbackVCtrl::headerRereshing));
    m_paging->buildFooter(*m_tableView, weakCall(weak, &DUVOFeedbackVCtrl::footerRereshing));
    // Offline, the first load is not started by itself and the page opens with the form alone.
    if (Commons::isNetworkReachability())
        m_header->beginRefreshing();
}

void DUVOFeedbackVCtrl::headerRereshing()
{
    // Resets the position first, because startIndex() on the next lines must name the first page.
    m_paging->restart();
    auto weak = weakSelf();
    m_model.getMessagesWithIndex(m_paging->startIndex(),
        weakCall(weak,
            [](DUVOFeedbackVCtrl& self, std::vector<FeedBackMessage> items, std::int32_t,
                std::int32_t totalPage) { self.headerRereshed(std::move(items), totalPage); }),
        [weak](MessagesModel::ListFailure failure) {
            // The user is told even if the page has gone; the table and the pull-down indicator
            // are touched only while it lives.
            tellLoadFailure(failure);
            if (auto self = weak.lock()) {
                self->m_tableView->reloadData();
                self->m_header->endRefreshing();
            }
        });
}

void DUVOFeedbackVCtrl::headerRereshed(std::vector<FeedBackMessage> items, std::int32_t totalPage)
{
    m_paging->firstPageLoaded(*m_tableView, std::move(items), totalPage);
    m_header->endRefreshing();
}

void DUVOFeedbackVCtrl::footerRereshing() { m_paging->loadNextPage(m_model, m_tableView); }

// With no questions just the grey strip remains, without the title. Three questions give 3 + 2 = 5
// rows.
int DUVOFeedbackVCtrl::numberOfRows(ui::TableView&, int)
{
    return m_paging->items().empty() ? 1 : static_cast<int>(m_paging->items().size()) + 2;
}

// Row 0 is the grey strip, row 1 the title, and questions start at row 2, so row 4 shows item 2.
// This offset must agree with the two leading heights given to m_paging, or heights and contents
// shift against each other.
std::shared_ptr<ui::TableViewCell> DUVOFeedbackVCtrl::cellForRow(
    ui::TableView& table, ui::IndexPath indexPath)
{
    if (indexPath.row == 0)
        return table.dequeueReusableCell(kFeedbackPlainCell);
    if (indexPath.row == 1) {
        auto cell = std::static_pointer_cast<DUVOFeedBackSeparateCell>(
            table.dequeueReusableCell(DUVOFeedBackSeparateCell::kIdentifier));
        if (cell)
            cell->updateWithText(kQuestionsTitle);
        return cell;
    }
    auto cell = std::static_pointer_cast<DUVOFeedBackCell>(
        table.dequeueReusableCell(DUVOFeedBackCell::kIdentifier));
    const auto index = static_cast<std::size_t>(indexPath.row - 2);
    // The index check keeps a row number from reading past the end of the list.
    if (cell && index < m_paging->items().size())
        cell->setCustomQuestionDataWithVO(m_paging->items()[index]);
    return cell;
}

double DUVOFeedbackVCtrl::heightForRow(ui::TableView&, ui::IndexPath indexPath)
{
    return m_paging->rowHeight(indexPath);
}

void DUVOFeedbackVCtrl::didSelectRow(ui::TableView& table, ui::IndexPath indexPath)
{
    // A tap on a row serves to close the keyboard; no page opens.
    m_feedBackTextView->resignFirstResponder();
    table.deselectRow(indexPath, true);
}

void DUVOFeedbackVCtrl::scrollViewDidEndDragging(ui::ScrollView& list, bool)
{
    // The table gets its delegate before setupRefresh() creates the header control, so it can
    // still be null here.
    if (m_header)
        m_header->scrollViewDidEndDragging(list);
    if (footerShown())
        m_paging->footer()->scrollViewDidEndDragging(list);
}
