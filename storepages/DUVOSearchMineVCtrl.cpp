/*
 * Drives the search page from one flag, m_isHistory, which the table callbacks read to choose
 * sections, rows, headers and the effect of a tap. Editing the box flips the flag: non-empty text
 * starts a request whose reply fills m_suArray, and empty text reloads the stored history. Result
 * pages are opened through openResultPage(), which needs an opener installed beforehand with
 * setResultPageOpener(). The network and deletion callbacks hold the page weakly, so they do not
 * keep a closed page alive.
 */
#include "storepages/DUVOSearchMineVCtrl.h"

#include "storepages/DUVOSearchCells.h"
#include "storepages/HotWordsFileter.h"
#include "storepages/HotWordsTableViewCell.h"
#include "storepages/SearchHistoryManager.h"

#include "bookdata/DUVOMKNetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "bookdata/DUVOResponse.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Queue.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "shellui/WeakCall.h"
#include "stats/CountedEvent.h"

using foundation::Value;

namespace {

// Holds the one opener that all search pages share. It is a function-local static, so it is built
// on first use, and it stays an empty function until setResultPageOpener() fills it.
DUVOSearchMineVCtrl::ResultPageOpener& opener()
{
    static DUVOSearchMineVCtrl::ResultPageOpener installed;
    return installed;
}

// Strips ASCII whitespace from both ends and keeps what lies between the words. Empty or blank
// text gives an empty string, which callers use as the test for nothing to search.
std::string trimmedWhitespace(const std::string& text)
{
    static constexpr const char* kWhitespace = " \t\n\r\f\v";
    const auto start = text.find_first_not_of(kWhitespace);
    if (start == std::string::npos)
        return {};
    // The second search cannot fail, because a non-blank character was found above. For " ab " the
    // start is 1 and the last match 2, so the length is 2 - 1 + 1 = 2.
    return text.substr(start, text.find_last_not_of(kWhitespace) - start + 1);
}

// Does nothing for a controller that is not inside a navigation controller. A missing opener is
// logged instead of called, because calling an empty std::function throws.
void openResultPage(ui::ViewController& from, const std::string& urlString)
{
    auto* navigation = from.navigationController();
    if (!navigation)
        return;
    if (!opener()) {
        foundation::Log::warning("search: no result page to open");
        return;
    }
    opener()(*navigation, urlString);
}

constexpr double kHotWordsRowHeight = 110;
constexpr double kRowHeight = 47;
const ui::Color kHeaderText = ui::Color::white(0.2);

} // namespace

void DUVOSearchMineVCtrl::setResultPageOpener(ResultPageOpener resultPageOpener)
{
    opener() = std::move(resultPageOpener);
}

// Pages have to be owned by a shared_ptr, as here, because buildViews() and the callbacks use
// shared_from_this().
std::shared_ptr<DUVOSearchMineVCtrl> DUVOSearchMineVCtrl::make()
{
    auto page = std::make_shared<DUVOSearchMineVCtrl>();
    page->setHidesBottomBarWhenPushed(true);
    // The page shows its own bar in place of the navigation bar.
    page->setPrefersNavigationBarHidden(true);
    return page;
}

// Creates the bar, the search box, the cancel button and the table. It has to run before anything
// else touches those members, since they are null until then.
void DUVOSearchMineVCtrl::buildViews()
{
    auto root = view();
    const double width = root->bounds().width();

    // The page's own bar stands where the navigation bar would.
    m_bar = std::make_shared<ui::View>(ui::Rect { 0, 0, width, kSearchBarHeight });
    m_bar->setBackgroundColor(ui::Color::rgb(58, 58, 58));
    root->addSubview(m_bar);

    // The box ends at 10 + (width - 70) = width - 60, exactly where the cancel button begins. On a
    // page 320 wide it spans 10 to 260.
    auto box = std::make_shared<ui::View>(ui::Rect { 10, 27, width - 70, 30 });
    box->setBackgroundColor(ui::Color::white(1));
    box->setCornerRadius(5);
    m_bar->addSubview(box);
    auto magnifier = std::make_shared<ui::ImageView>(ui::Image::named("search_field_icon"));
    magnifier->setFrame({ 9, 8, 14, 14 });
    box->addSubview(magnifier);

    // The text begins at 30, clear of the magnifier that ends at 9 + 14 = 23, and the 34 taken off
    // the width leaves 4 free on the right.
    m_searchBar = ui::TextField::make({ 30, 0, box->bounds().width() - 34, 30 });
    m_searchBar->setPlaceholder("输入书名或作者");
    m_searchBar->setFont(ui::Font::systemFont(15));
    m_searchBar->setTextColor(ui::Color::white(0.2));
    m_searchBar->setReturnKeyType(ui::ReturnKeyType::Search);
    m_searchBar->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    m_searchBar->setTintColor(ui::Color::rgb(255, 159, 81));
    m_searchBar->setDelegate(std::static_pointer_cast<DUVOSearchMineVCtrl>(shared_from_this()));
    std::weak_ptr<DUVOSearchMineVCtrl> weak
        = std::static_pointer_cast<DUVOSearchMineVCtrl>(shared_from_this());
    // Edits reach the page through this target, which passes on the box's whole current text. That
    // call is what switches between history and suggestions.
    m_searchBar->addTarget(
        weak,
        [](DUVOSearchMineVCtrl& self, ui::Control& sender) {
            self.searchBarTextDidChange(static_cast<ui::TextField&>(sender).text());
        },
        ui::ControlEventEditingChanged);
    box->addSubview(m_searchBar);

    m_cancel = ui::Button::make({ width - 60, 20, 60, 44 });
    m_cancel->setTitle("取消", ui::ControlStateNormal);
    m_cancel->setTitleColor(ui::Color::white(0.92), ui::ControlStateNormal);
    m_cancel->setTitleColor(ui::Color::white(0.6), ui::ControlStateHighlighted);
    m_cancel->titleLabel()->setFont(ui::Font::systemFont(16));
    m_cancel->addTarget(weak, &DUVOSearchMineVCtrl::popAction, ui::ControlEventTouchUpInside);
    m_bar->addSubview(m_cancel);

    m_tableView = std::make_shared<ui::TableView>(
        ui::Rect { 0, kSearchBarHeight, width, root->bounds().height() - kSearchBarHeight });
    m_tableView->setDataSource(weak);
    m_tableView->setDelegate(weak);
    root->addSubview(m_tableView);
}

void DUVOSearchMineVCtrl::viewDidLoad()
{
    RCBaseViewController::viewDidLoad();
    // Comes before the lines below because they use m_tableView.
    buildViews();
    navigationItem().setRightBarButtonItem(nullptr);
    m_isHistory = true;
    takeHotWords();
    m_tableView->setBackgroundColor(ui::Color::white(1));
    // With no stored words the page opens without tags and asks for them at once. The completion
    // reports success only after the new words are stored, so takeHotWords() can read them
    // straight away; on failure the page stays as it is.
    if (m_hotWords.empty()) {
        std::weak_ptr<DUVOSearchMineVCtrl> weak
            = std::static_pointer_cast<DUVOSearchMineVCtrl>(shared_from_this());
        HotWordsFileter().refreshHotWords([weak](bool success) {
            auto self = weak.lock();
            if (!self || !success)
                return;
            self->takeHotWords();
            self->reloadTable();
        });
    }
}

void DUVOSearchMineVCtrl::viewDidLayoutSubviews()
{
    RCBaseViewController::viewDidLayoutSubviews();
    const ui::Rect bounds = view()->bounds();
    m_bar->setFrame({ 0, 0, bounds.width(), kSearchBarHeight });
    m_tableView->setFrame({ 0, kSearchBarHeight, bounds.width(), bounds.height() - kSearchBarHeight });
}

// Words and colours are both drawn from the stored list, one colour for each word, so the two
// vectors have to be replaced together to keep the same length.
void DUVOSearchMineVCtrl::takeHotWords()
{
    HotWordsFileter filter;
    m_hotWords = filter.randomHotWords();
    m_hotWordsColors = filter.randomHotWordsColors();
}

// Reads the history again on each appearance, so a word recorded just before a result page was
// pushed is listed when the user comes back.
void DUVOSearchMineVCtrl::viewWillAppear(bool animated)
{
    RCBaseViewController::viewWillAppear(animated);
    reloadHistory();
}

void DUVOSearchMineVCtrl::viewDidAppear(bool animated)
{
    RCBaseViewController::viewDidAppear(animated);
    m_searchBar->becomeFirstResponder();
}

// The separators should be the opposite of m_isHistory, so equality means they are out of date.
// With history on and separators shown, both are true and the setter turns them off. That setter
// reloads the table itself, so reloadData() is needed only when nothing changes.
void DUVOSearchMineVCtrl::reloadTable()
{
    // History rows draw their own hairline; suggestions use the table's lines.
    if (m_tableView->showsSeparators() == m_isHistory)
        m_tableView->setShowsSeparators(!m_isHistory); // reloads
    else
        m_tableView->reloadData();
}

void DUVOSearchMineVCtrl::reloadHistory()
{
    m_historyArray = SearchHistoryManager::getAllSearchHistory();
    reloadTable();
}

bool DUVOSearchMineVCtrl::textFieldShouldReturn(ui::TextField&)
{
    searchBarSearchButtonClicked();
    return true;
}

void DUVOSearchMineVCtrl::searchBarTextDidChange(const std::string& text)
{
    if (!text.empty()) {
        m_isHistory = false;
        searchAssociation(text);
        return;
    }
    // Set before reloadHistory(), because the table reload it ends in reads the flag.
    m_isHistory = true;
    reloadHistory();
}

// Requests suggestions for the text and swaps them in when the reply arrives. The method returns
// at once, and m_suArray keeps its earlier content until then.
void DUVOSearchMineVCtrl::searchAssociation(const std::string& text)
{
    auto request = DUVORequest::searchAssociation(text);
    request->setParamDic(nullptr);
    std::weak_ptr<DUVOSearchMineVCtrl> weak
        = std::static_pointer_cast<DUVOSearchMineVCtrl>(shared_from_this());
    DUVOMKNetworkAPIClient::sharedClient().startPublicRequest(
        request, [weak](std::shared_ptr<DUVOResponse> response) {
            auto self = weak.lock();
            // A missing reply or a return code other than 1 leaves the current suggestions in
            // place.
            if (!self || !response || response->retCode() != 1)
                return;
            const Value* reply = response->objectData();
            // A successful reply without a "data" list counts as no suggestions. Storing an empty
            // array keeps m_suArray an array in every case, which the row count and the index
            // checks rely on.
            const bool listed = reply && reply->contains("data") && (*reply)["data"].is_array();
            self->m_suArray = listed ? (*reply)["data"] : Value::array();
            self->reloadTable();
        });
}

// Blank text is neither recorded nor opened. The history gets the trimmed text, so " abc" and
// "abc" are recorded as the same word, while the address is built from the text as typed.
void DUVOSearchMineVCtrl::searchBarSearchButtonClicked()
{
    const std::string text = m_searchBar->text();
    const std::string trimmed = trimmedWhitespace(text);
    if (trimmed.empty())
        return;
    SearchHistoryManager::createSearchHistoryWithTitle(trimmed);
    pushToSearchResultViewControllerWithSearchWord(text, *this);
}

// Runs when a tag in the hot-word cell is tapped, through the callback that cellForRow() installs.
void DUVOSearchMineVCtrl::openHotWord(const std::string& word)
{
    SearchHistoryManager::createSearchHistoryWithTitle(trimmedWhitespace(word));
    pushToSearchResultViewControllerWithSearchWord(word, *this);
}

void DUVOSearchMineVCtrl::pushToSearchResultViewControllerWithSearchWord(
    const std::string& word, ui::ViewController& fromViewController)
{
    if (word.empty())
        return;
    openResultPage(fromViewController, DUVORequest::urlWithSearchKeyWord(word));
}

// Ignores a row outside the list and a suggestion whose "url" is missing, empty or not text, so
// the service's reply needs no checking by the caller.
void DUVOSearchMineVCtrl::loadWebView(int row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_suArray.size())
        return;
    const Value& suggestion = m_suArray[static_cast<std::size_t>(row)];
    if (!suggestion.is_object() || !suggestion.contains("url") || !suggestion["url"].is_string())
        return;
    const std::string url = suggestion["url"].get<std::string>();
    if (!url.empty())
        openResultPage(*this, url);
}

void DUVOSearchMineVCtrl::resignResponder() { m_searchBar->resignFirstResponder(); }

void DUVOSearchMineVCtrl::popAction()
{
    stats::countEvent(kCancelEvent);
    if (auto* navigation = navigationController())
        navigation->popViewController(false);
}

// Draws a new order and new colours from the words already stored. No request is sent, so the set
// of words stays the same.
void DUVOSearchMineVCtrl::refreshHotWords()
{
    stats::countEvent(kRefreshEvent);
    takeHotWords();
    reloadTable();
}

// The history is read again only once the deletion has completed, since reading earlier could
// still find the old rows. The reload is queued on the main queue because it touches the table.
void DUVOSearchMineVCtrl::deleteSearchHistory()
{
    stats::countEvent(kClearEvent);
    std::weak_ptr<DUVOSearchMineVCtrl> weak
        = std::static_pointer_cast<DUVOSearchMineVCtrl>(shared_from_this());
    SearchHistoryManager::deleteAllSearchHistoryComplete(
        [weak] { foundation::Queue::main().async(weakCall(weak, &DUVOSearchMineVCtrl::reloadHistory)); });
}

// In history mode section 0 is the hot words and section 1 the recent searches; suggestions need
// only one section.
int DUVOSearchMineVCtrl::numberOfSections(ui::TableView&) { return m_isHistory ? 2 : 1; }

int DUVOSearchMineVCtrl::numberOfRows(ui::TableView&, int section)
{
    if (!m_isHistory)
        return static_cast<int>(m_suArray.size());
    // All tags share a single row, which exists even when there are no hot words.
    return section == 0 ? 1 : static_cast<int>(m_historyArray.size());
}

std::shared_ptr<ui::TableViewCell> DUVOSearchMineVCtrl::cellForRow(
    ui::TableView& table, ui::IndexPath indexPath)
{
    if (m_isHistory && indexPath.section == 0) {
        // A fresh cell each time: setting the words only ever adds tags.
        auto cell = HotWordsTableViewCell::make();
        cell->setHotWordsColors(m_hotWordsColors);
        cell->setHotWords(m_hotWords);
        std::weak_ptr<DUVOSearchMineVCtrl> weak
            = std::static_pointer_cast<DUVOSearchMineVCtrl>(shared_from_this());
        // The callback holds the page weakly, because the page owns the table and a strong
        // reference from its cell would form a cycle.
        cell->selectHotwords = weakCall(weak, &DUVOSearchMineVCtrl::openHotWord);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        return cell;
    }
    if (m_isHistory) {
        // The cast gives null both when no cell is waiting for reuse and when the waiting one has
        // another type, so one test covers both cases.
        auto cell = std::dynamic_pointer_cast<DUVOSearchHistoryCell>(
            table.dequeueReusableCell(DUVOSearchHistoryCell::kReuseIdentifier));
        if (!cell)
            cell = DUVOSearchHistoryCell::make();
        cell->iconImgv()->setImage(ui::Image::named("history_search"));
        cell->textLabel()->setFont(ui::Font::systemFont(15));
        const auto row = static_cast<std::size_t>(indexPath.row);
        cell->tilte_label()->setText(
            row < m_historyArray.size() ? SearchHistoryManager::titleOf(*m_historyArray[row]) : "");
        if (auto line = ui::Image::named("search_line"))
            cell->lineImageView()->setImage(line->resizable({ 0, 1, 0, 1 }));
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<DUVOSearchBookCell>(
        table.dequeueReusableCell(DUVOSearchBookCell::kReuseIdentifier));
    if (!cell)
        cell = DUVOSearchBookCell::make();
    cell->textLabel()->setFont(ui::Font::systemFont(15));
    cell->textLabel()->setTextColor(ui::Color::white(0.2));
    const auto row = static_cast<std::size_t>(indexPath.row);
    // A suggestion without a text title still gets a row, only a blank one. Skipping it would
    // shift the later rows away from their places in m_suArray, which taps use as the index.
    std::string title;
    if (row < m_suArray.size() && m_suArray[row].is_object() && m_suArray[row].contains("title")
        && m_suArray[row]["title"].is_string())
        title = m_suArray[row]["title"].get<std::string>();
    cell->textLabel()->setText(title);
    return cell;
}

double DUVOSearchMineVCtrl::heightForRow(ui::TableView&, ui::IndexPath indexPath)
{
    return m_isHistory && indexPath.section == 0 ? kHotWordsRowHeight : kRowHeight;
}

double DUVOSearchMineVCtrl::heightForHeader(ui::TableView&, int section)
{
    if (!m_isHistory)
        return 0.1;
    return section == 0 ? 51 : 31;
}

// Builds the header for either history section: title, button and hairline. The flag picks the
// text, the icon and the action, so the hot words get a refresh button and the recent searches a
// delete button.
std::shared_ptr<ui::View> DUVOSearchMineVCtrl::headerView(bool hotWords)
{
    const double width = ui::Screen::main().bounds().width();
    auto header = std::make_shared<ui::View>(ui::Rect { 0, 0, width, hotWords ? 51.0 : 26.0 });
    header->setBackgroundColor(ui::Color::white(1));

    auto label = std::make_shared<ui::Label>(ui::Rect { 15, hotWords ? 25.0 : 0.0, 100, 21 });
    label->setText(hotWords ? "热门搜索" : "搜索历史");
    label->setFont(ui::Font::systemFont(17));
    label->setTextColor(kHeaderText);
    header->addSubview(label);

    // In the hot-word header the label's centre is 25 + 21 / 2 = 35.5, which puts the button's top
    // at 15.5. In the history header the centre is 10.5 and the top -9.5, above the header's own
    // edge.
    const double labelCentre = label->frame().y() + label->frame().height() / 2;
    auto button = ui::Button::make({ width - 45, labelCentre - 20, 30, 30 });
    button->setImage(ui::Image::named(hotWords ? "search_refresh" : "search_delete"), ui::ControlStateNormal);
    button->setImageEdgeInsets({ 15, 15, 0, 0 });
    std::weak_ptr<DUVOSearchMineVCtrl> weak
        = std::static_pointer_cast<DUVOSearchMineVCtrl>(shared_from_this());
    if (hotWords)
        button->addTarget(weak, &DUVOSearchMineVCtrl::refreshHotWords, ui::ControlEventTouchUpInside);
    else
        button->addTarget(weak, &DUVOSearchMineVCtrl::deleteSearchHistory, ui::ControlEventTouchUpInside);
    header->addSubview(button);

    // One device pixel expressed in points: 0.5 on a screen of scale 2, about 0.33 at scale 3.
    const double hairline = 1 / ui::Screen::main().scale();
    auto line = std::make_shared<ui::View>(
        ui::Rect { 15, header->bounds().height() - hairline, width - 15, hairline });
    line->setBackgroundColor(ui::Color::rgb(235, 235, 235));
    header->addSubview(line);
    return header;
}

std::shared_ptr<ui::View> DUVOSearchMineVCtrl::viewForHeader(ui::TableView&, int section)
{
    if (!m_isHistory)
        return std::make_shared<ui::View>();
    return headerView(section == 0);
}

void DUVOSearchMineVCtrl::didSelectRow(ui::TableView& table, ui::IndexPath indexPath)
{
    table.deselectRow(indexPath, true);
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (m_isHistory) {
        // Section 0 is left out because its cell reports the tapped tag itself through
        // selectHotwords.
        if (indexPath.section != 1 || row >= m_historyArray.size())
            return;
        // Held as a local string, so the title stays valid while the page is pushed and the
        // history is written.
        const std::string title = SearchHistoryManager::titleOf(*m_historyArray[row]);
        pushToSearchResultViewControllerWithSearchWord(title, *this);
        SearchHistoryManager::createSearchHistoryWithTitle(title);
        return;
    }
    if (row >= m_suArray.size())
        return;
    // Opening and recording are checked separately: the first needs a "url", the second a "title".
    loadWebView(indexPath.row);
    const Value& suggestion = m_suArray[row];
    if (suggestion.is_object() && suggestion.contains("title") && suggestion["title"].is_string())
        SearchHistoryManager::createSearchHistoryWithTitle(suggestion["title"].get<std::string>());
}

// Dragging the list takes the focus from the search box, which puts the keyboard away; the typed
// text and the current mode stay.
void DUVOSearchMineVCtrl::scrollViewWillBeginDragging(ui::ScrollView&) { resignResponder(); }
