/*
 * Drives the search page in a headless window: typed text, taps and row selections go in, and the
 * table, the stored history and the opened addresses are checked. Result pages are not pushed; a
 * replaced opener collects their addresses in a list the tests read. With an empty box the page
 * shows hot words and recent searches, and with text it shows suggestions. History writes and
 * fetches finish later, so the tests wait for the writers or for a condition before they look. One
 * test lays out a tag cell alone, and one sends random events.
 */
#include "storepages/DUVOSearchMineVCtrl.h"
#include "storepages/HotWordsFileter.h"
#include "storepages/HotWordsTableViewCell.h"
#include "storepages/SearchHistoryManager.h"
#include "tests/storepages/StoreFixture.h"
#include "tests/support/Exchanges.h"

#include "bookdata/DUVORequest.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/HeadlessHost.h"
#include "platform/host/Monkey.h"
#include "platform/services/Analytics.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "tests/platform/ui/UiTest.h"

#include <cstdlib>

namespace {

class SearchPageTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        testsupport::usePhoneScreen();
        // The hook is static and its lambda captures this fixture, so TearDown must put back
        // nullptr before the fixture goes away.
        DUVOSearchMineVCtrl::setResultPageOpener(
            [this](ui::NavigationController&, const std::string& url) { opened.push_back(url); });
        window = host.keyWindow();
    }
    void TearDown() override
    {
        DUVOSearchMineVCtrl::setResultPageOpener(nullptr);
        page.reset();
        navigation.reset();
        window.reset();
        ui::Application::shared().reset();
        StoreFixture::TearDown();
    }

    // The search page pushed over a plain page, as the store tabs push it.
    void openPage()
    {
        // The plain page underneath gives the cancel button something to return to: one controller
        // is left after the pop.
        auto root = std::make_shared<DUVOVCtrl>();
        navigation = DUVOBaseNavCtrl::make(root);
        window->setRootViewController(navigation);
        host.advance(0);
        page = DUVOSearchMineVCtrl::make();
        navigation->pushViewController(page, false);
        host.advance(0.5);
    }
    // The write finishes before the clock moves, and the extra second gives each search its own
    // date, which decides the list order.
    void record(const std::string& title)
    {
        SearchHistoryManager::createSearchHistoryWithTitle(title);
        waitForStoreWriters();
        advance(1);
    }
    std::vector<std::string> historyTitles() const
    {
        std::vector<std::string> titles;
        for (const auto& record : page->historyArray())
            titles.push_back(SearchHistoryManager::titleOf(*record));
        return titles;
    }
    std::shared_ptr<ui::Image> screenshot(const std::string& name)
    {
        host.advance(0.3);
        auto shot = host.screenshot();
        EXPECT_TRUE(shot->writePng(home() / name));
        keepForReview(home() / name);
        return shot;
    }

    host::HeadlessHost host;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<DUVOBaseNavCtrl> navigation;
    std::shared_ptr<DUVOSearchMineVCtrl> page;
    std::vector<std::string> opened;
};

TEST_F(SearchPageTest, historyModeShowsTheFetchedHotWordsAndTheRecentSearches)
{
    record("山海行记");
    record("林秋白");
    openPage();
    // No word was stored, so the page fetched them itself.
    ASSERT_TRUE(waitFor([&] { return page->hotWords().size() == 8; }));
    EXPECT_EQ(page->hotWordsColors().size(), 8u);
    EXPECT_TRUE(page->isHistory());
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_TRUE(page->seachBar()->isFirstResponder());

    auto table = page->tableView();
    host.advance(0);
    ASSERT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->numberOfRows(0), 1);
    EXPECT_EQ(historyTitles(), (std::vector<std::string> { "林秋白", "山海行记" }));
    EXPECT_EQ(table->rectForRow({ 0, 0 }).height(), 110);
    EXPECT_EQ(table->rectForRow({ 1, 0 }).height(), 47);
    EXPECT_TRUE(host.findByText("热门搜索"));
    EXPECT_TRUE(host.findByText("搜索历史"));
    EXPECT_TRUE(host.findByText("林秋白"));
    auto shot = screenshot("search-history.png");
    // The page's dark bar, the white search box, the white list.
    EXPECT_EQ(shot->pixel(4, 30) & 0xFFFFFF, 0x3A3A3Au);
    // Coordinates are pixels, two to a point, so point (200, 42) is read at (400, 84); the mask
    // drops the top byte and leaves the colour.
    EXPECT_EQ(shot->pixel(2 * 200, 2 * 42) & 0xFFFFFF, 0xFFFFFFu);

    // Refreshing only reshuffles what is stored.
    const int fetched = requestsFor("search", "hotWords");
    // Started only now, the recorder misses the opening of the page and sees just the refresh and
    // the clearing, in that order.
    services::Analytics::Recorder events;
    page->refreshHotWords();
    EXPECT_EQ(requestsFor("search", "hotWords"), fetched);
    EXPECT_EQ(page->hotWords().size(), 8u);

    // Clearing empties the list once the store has done it.
    page->deleteSearchHistory();
    waitForStoreWriters();
    ASSERT_TRUE(waitFor([&] { return page->historyArray().empty(); }));
    EXPECT_EQ(table->numberOfRows(1), 0);
    EXPECT_EQ(events.events(), (std::vector<std::string> { "search_reflash", "search_clearhistory" }));

    host.tapText("取消");
    host.advance(0.5);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_FALSE(navigation->isNavigationBarHidden());
}

TEST_F(SearchPageTest, typingShowsSuggestionsAndAnEmptyBoxShowsHistoryAgain)
{
    openPage();
    // The search box already has the focus when the page opens, so the typed text lands there
    // without a tap.
    host.typeText("山");
    EXPECT_FALSE(page->isHistory());
    ASSERT_TRUE(waitFor([&] { return page->suArray().size() == 1; }));
    host.advance(0);
    EXPECT_EQ(page->tableView()->numberOfSections(), 1);
    EXPECT_TRUE(host.findByText("山海行记"));
    EXPECT_FALSE(host.findByText("热门搜索"));
    screenshot("search-suggestions.png");

    // A suggestion opens its own page and is recorded as it came.
    page->didSelectRow(*page->tableView(), { 0, 0 });
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], page->suArray()[0]["url"].get<std::string>());
    waitForStoreWriters();
    EXPECT_TRUE(SearchHistoryManager::getSearchHistoryByTitle("山海行记"));

    // The box still holds its one character after the selection, so a single backspace empties it
    // and brings back both sections.
    host.pressBackspace();
    EXPECT_TRUE(page->isHistory());
    EXPECT_EQ(page->tableView()->numberOfSections(), 2);
    EXPECT_EQ(historyTitles(), (std::vector<std::string> { "山海行记" }));
}

TEST_F(SearchPageTest, aSubmittedKeywordReachesTheServiceDecodedExactlyOnce)
{
    openPage();
    const std::string keyword = "雾港 来信 & 山海";
    // The outer spaces are trimmed before recording and opening, while the inner spaces and the
    // ampersand stay part of the keyword; left unescaped, the ampersand would cut the query value
    // short.
    host.typeText("  " + keyword + "  ");
    host.typeText("\n");
    ASSERT_EQ(opened.size(), 1u);
    waitForStoreWriters();
    EXPECT_TRUE(SearchHistoryManager::getSearchHistoryByTitle(keyword));

    // The suggestions asked for while typing may still be on their way.
    ASSERT_TRUE(testsupport::settleExchanges());
    // Cleared after the suggestions have settled, so that the one request counted below is the
    // result page's.
    service().clearRequests();
    auto reply = get(opened[0]);
    ASSERT_EQ(reply.statusCode, 200);
    auto seen = service().requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].queryValue("keyword"), keyword);
    EXPECT_NE(reply.body.find("雾港 来信 &amp; 山海"), std::string::npos);
    EXPECT_NE(reply.body.find("雾港来信"), std::string::npos); // a found book
}

TEST_F(SearchPageTest, onlySpacesAskForSuggestionsButSubmitNothing)
{
    openPage();
    // Three spaces count as text, so the page leaves history mode and asks for suggestions;
    // trimmed on Enter, they leave nothing to open or record.
    host.typeText("   ");
    EXPECT_FALSE(page->isHistory());
    ASSERT_TRUE(waitFor([&] { return requestsFor("book", "su") == 1; }));
    host.typeText("\n");
    EXPECT_TRUE(opened.empty());
    waitForStoreWriters();
    EXPECT_TRUE(SearchHistoryManager::getAllSearchHistory().empty());
}

TEST_F(SearchPageTest, aRecentSearchOpensAgainAndComesFirstNextTime)
{
    record("悬疑");
    record("游记");
    openPage();
    page->didSelectRow(*page->tableView(), { 1, 1 }); // "悬疑", the older one
    ASSERT_EQ(opened.size(), 1u);
    // rfind with position 0 can match only at the start, so this checks that the address begins
    // with the keyword's address and allows more after it.
    EXPECT_EQ(opened[0].rfind(DUVORequest::urlWithSearchKeyWord("悬疑"), 0), 0u);
    waitForStoreWriters();
    // The page reloads its history on appearing; opening the old search gave it a newer date, so
    // it moves to the front.
    page->viewWillAppear(false);
    EXPECT_EQ(historyTitles(), (std::vector<std::string> { "悬疑", "游记" }));
}

TEST_F(SearchPageTest, hotWordTagsPastTheSecondLineArePlacedButNotShown)
{
    auto cell = HotWordsTableViewCell::make();
    cell->setFrame({ 0, 0, 375, 110 });
    std::vector<std::string> words;
    for (int i = 0; i < 12; ++i)
        words.push_back("热词" + std::to_string(i));
    words.insert(words.begin() + 2, ""); // skipped with its colour
    cell->setHotWordsColors(std::vector<ui::Color>(words.size(), HotWordsFileter::palette()[1]));
    cell->setHotWords(words);
    std::string tapped;
    cell->selectHotwords = [&](const std::string& word) { tapped = word; };

    std::vector<std::shared_ptr<ui::Button>> tags;
    for (const auto& view : cell->contentView()->subviews()) {
        if (auto tag = std::dynamic_pointer_cast<ui::Button>(view))
            tags.push_back(tag);
    }
    ASSERT_FALSE(tags.empty());
    // Twelve tags need more than two lines at this width, so fewer than twelve buttons appear, at
    // y 10 or 55, and none ends past 375 - 25 + 15 = 365.
    EXPECT_LT(tags.size(), 12u);
    for (const auto& tag : tags) {
        EXPECT_TRUE(tag->frame().y() == 10 || tag->frame().y() == 55) << tag->currentTitle();
        EXPECT_LE(tag->frame().maxX(), 375 - 25 + 15);
    }
    EXPECT_EQ(tags[0]->frame().x(), 15);
    tags[1]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(tapped, "热词1");
}

TEST_F(SearchPageTest, monkeyRunsOnThePageWithoutFailing)
{
    for (const char* word : { "悬疑", "游记", "雾港来信" })
        record(word);
    openPage();
    ASSERT_TRUE(waitFor([&] { return page->hotWords().size() == 8; }));
    host::MonkeyOptions options;
    // A fixed seed keeps the choice of random events the same from run to run, which helps to
    // reproduce a failure.
    options.seed = 11;
    options.events = 3000;
    options.check = [&](int) {
        const int sections = page->tableView()->numberOfSections();
        return sections == (page->isHistory() ? 2 : 1);
    };
    auto report = host::runMonkey(host, options);
    EXPECT_TRUE(report.ok) << report.failure;
    EXPECT_EQ(report.events, 3000);
}

} // namespace
