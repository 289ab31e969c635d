// The stand-in's store pages in a real browser engine (Debian's headless
// Chromium): every page loads with its style and script and shows the sample
// books, and the pages send the bridge messages of the app's handler table.
#include "tests/storepages/StoreFixture.h"
#include "tests/support/HeadlessChromium.h"

#include "bookdata/DUVORequest.h"

#include <cstdlib>

using foundation::Value;

namespace {

// Stands in for the bridge the app injects: it only records the messages.
constexpr const char* kRecordingBridge = R"(
window.sent = [];
window.appBridge = {
  callHandler: function (name, data, answer) { window.sent.push([name, data]); }
};)";
// Collects uncaught errors in window.errors. SetUp registers it to run at the start of each new
// document, before the page's own scripts, so errors during loading are caught too. Each document
// starts with an empty list, so a check covers only the page open at that moment.
constexpr const char* kErrorTrap
    = "window.errors = []; window.addEventListener('error', function (e) { errors.push(e.message); });";

// Gives each test its own Chromium profile and one phone-sized page. Tests register their scripts,
// call open, then read the page's state through run, text and takeSent, all on the same session.
class StorePagesBrowserTest : public StoreFixture {
protected:
    // A fatal assertion here makes GoogleTest skip the test body, so the tests may rely on a
    // launched browser and a valid session.
    void SetUp() override
    {
        StoreFixture::SetUp();
        ASSERT_TRUE(HeadlessChromium::executable()) << "Chromium is missing: scripts/setup installs it";
        ASSERT_TRUE(browser.launch(home() / "chromium-profile", home() / "chromium.log"));
        auto opened = browser.openPage();
        ASSERT_TRUE(opened);
        session = *opened;
        // The DevTools protocol delivers Page events only after this call, and open waits for one
        // of them.
        ASSERT_TRUE(browser.call("Page.enable", Value::object(), session));
        // The width is in CSS pixels and is the 375 that the page test compares scrollWidth with.
        // With the scale factor of 2 the screen has 750 by 1334 device pixels.
        ASSERT_TRUE(browser.call("Emulation.setDeviceMetricsOverride",
            { { "width", 375 }, { "height", 667 }, { "deviceScaleFactor", 2 }, { "mobile", true } },
            session));
        addScript(kErrorTrap);
    }

    // Affects only documents created later, so call it before open. Scripts add up: the bridge
    // test runs with both the error trap and the recording bridge.
    void addScript(const std::string& source)
    {
        ASSERT_TRUE(browser.call("Page.addScriptToEvaluateOnNewDocument", { { "source", source } }, session));
    }
    // Page.navigate answers before the page has finished loading, hence the wait for the load
    // event. A failed assertion leaves only this helper; the calling test goes on.
    void open(const std::string& address)
    {
        ASSERT_TRUE(browser.call("Page.navigate", { { "url", address } }, session));
        ASSERT_TRUE(browser.waitForEvent("Page.loadEventFired", session));
    }
    // A failed evaluation becomes an empty Value, so it shows up as a mismatch in the caller's
    // check.
    Value run(const std::string& script) { return browser.evaluate(session, script).value_or(Value()); }
    std::string text(const std::string& selector)
    {
        // A missing element reads as an empty string. The selector is pasted between single
        // quotes, so it must not contain one itself.
        return run("(document.querySelector('" + selector + "') || {}).textContent || ''").get<std::string>();
    }
    // The bridge messages sent since the last call.
    Value takeSent() { return run("JSON.parse(JSON.stringify(window.sent.splice(0)))"); }
    void keepScreenshot(const std::string& name)
    {
        const auto path = home() / name;
        ASSERT_TRUE(browser.screenshot(session, path));
        keepForReview(path);
    }

    HeadlessChromium browser;
    std::string session;
};

TEST_F(StorePagesBrowserTest, everyPageLoadsWithItsStyleAndShowsTheSampleBooks)
{
    const std::string base = service().baseUrl();
    struct Case {
        const char* name;
        std::string address;
        const char* title;
        std::vector<std::string> shown;
    } cases[] = {
        { "store home", DUVORequest::bookStoreRequset().url, "书城",
            { "主编力荐", "雾港来信", "山海行记", "城市植物图志" } },
        { "categories", DUVORequest::bookCategoryRequset().url, "分类",
            { "悬疑", "游记", "科普", "山海行记" } },
        { "rankings", DUVORequest::bookRankRequset().url, "排行", { "字数榜", "城市植物图志", "雾港来信" } },
        { "book detail", base + "app/index.php/c/detail/id/10001", "雾港来信",
            { "加入书架", "阅读", "第一章 旧信", "第三章 潮汐", "山海行记" } },
        { "page by url id", base + "app/index.php/c/detail/id/60002", "山海行记", { "第二章 山路" } },
        { "printed book", base + "app/index.php/c/detail/id/20001", "城市植物图志", { "全本 300 阅读币" } },
        { "search results", DUVORequest::urlWithSearchKeyWord("悬疑"), "搜索结果",
            { "悬疑", "共 1 本", "雾港来信" } },
        { "nothing found", DUVORequest::urlWithSearchKeyWord("无此书"), "搜索结果", { "没有找到", "灯塔" } },
        { "activity", base + "store/activity/welcome", "新人礼包", { "新人礼包", "去领取", "城市植物图志" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.address);
        EXPECT_EQ(run("document.title"), c.title);
        // innerText leaves out text that is not rendered, so the strings looked for below must
        // really be displayed.
        const std::string body = run("document.body.innerText").get<std::string>();
        for (const auto& shown : c.shown)
            EXPECT_NE(body.find(shown), std::string::npos) << shown;
        // The style sheet and the script both arrived and ran.
        EXPECT_EQ(run("getComputedStyle(document.body).backgroundColor"), "rgb(245, 245, 245)");
        // hasFavorite is a global the page's script defines for the app to call, so its type shows
        // that the script ran.
        EXPECT_EQ(run("typeof window.hasFavorite"), "function");
        // Books without a cover image get a drawn one; no image is broken.
        EXPECT_EQ(run("[...document.images].filter(i => !i.complete || !i.naturalWidth).length"), 0);
        // Nothing may be wider than the emulated screen, or the page would scroll sideways.
        EXPECT_EQ(run("document.documentElement.scrollWidth <= 375"), true);
        EXPECT_EQ(run("window.errors.length"), 0);
    }
    open(DUVORequest::bookStoreRequset().url);
    keepScreenshot("store-home-page.png");
    open(base + "app/index.php/c/detail/id/10001");
    keepScreenshot("store-detail-page.png");
}

TEST_F(StorePagesBrowserTest, pagesSendTheMessagesOfTheBridgeTable)
{
    // Has to come before the first open, because a document that already exists would not get the
    // bridge. Each page then starts with its own empty window.sent.
    addScript(kRecordingBridge);
    const std::string base = service().baseUrl();
    struct Case {
        const char* name;
        std::string address;
        Value announced; // sent once the page is there
        std::string add, read; // the handlers behind the two buttons
        Value bookId;
    } cases[] = {
        { "novel", base + "app/index.php/c/detail/id/10001",
            Value::array({ { "hasBookId", { { "urlId", 60001 } } } }), "downloadToShelf", "jumpToReadPage",
            10001 },
        { "printed book", base + "app/index.php/c/detail/id/20001",
            Value::array({ { "hasTushuId", { { "urlId", 20001 } } } }), "downloadToTushuShelf",
            "jumpToTushuReadPage", 20001 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.address);
        // Besides checking the announcement, this empties the list, so the next takeSent holds
        // only what the click sent.
        EXPECT_EQ(takeSent(), c.announced);

        run("document.getElementById('add').click()");
        // The whole list is compared, so both the order (click report first, then the handler) and
        // the absence of further messages are checked.
        EXPECT_EQ(takeSent(),
            Value::array(
                { { "webviewClick", { { "code", "detail_add" } } }, { c.add, { { "bookId", c.bookId } } } }));
        // The app marks the book once it is on the shelf.
        run("hasFavorite(1)");
        EXPECT_EQ(text("#add"), "已在书架");
        // With the book marked, the same button must send a toast at index 1, where the add
        // handler was before.
        run("document.getElementById('add').click()");
        EXPECT_EQ(takeSent()[1], Value::array({ "showToast", { { "msg", "已在书架" } } }));

        run("document.getElementById('read').click()");
        // Index 0 is the message sent ahead of the handler. The result is kept in a variable
        // because takeSent removes what it returns.
        const Value read = takeSent()[1];
        ASSERT_EQ(read[0], c.read);
        EXPECT_EQ(read[1]["bookId"], c.bookId);
        // The read button sends 1 here, while a click on a chapter sends 0, as checked further
        // down.
        EXPECT_EQ(read[1]["bookIsCover"], 1);
        EXPECT_TRUE(read[1]["chapterId"].is_number_integer());
        EXPECT_FALSE(read[1]["bookName"].get<std::string>().empty());
    }

    // A chapter of the list opens the reader there, not where the shelf book was.
    open(base + "app/index.php/c/detail/id/10001");
    // Drops the messages sent while loading, so that index 0 below belongs to the chapter click.
    takeSent();
    // The index counts from zero, so this is the second chapter, which the checks below expect as
    // 第二章 灯塔 with id 1000102.
    run("document.querySelectorAll('.chapter')[1].click()");
    const Value chapter = takeSent()[0];
    EXPECT_EQ(chapter[0], "jumpToReadPage");
    EXPECT_EQ(chapter[1]["chapterId"], 1000102);
    EXPECT_EQ(chapter[1]["chapterName"], "第二章 灯塔");
    EXPECT_EQ(chapter[1]["bookIsCover"], 0);

    // A book on the home page opens its detail page through the app, which
    // the page leaves to it.
    open(DUVORequest::bookStoreRequset().url);
    run("document.querySelector('.grid-book').click()");
    EXPECT_EQ(takeSent()[1], Value::array({ "urlJump3", { { "url", "/app/index.php/c/detail/id/10001" } } }));
    // The title is still that of the store home: with a bridge present, the click sent a message
    // and did not follow the link.
    EXPECT_EQ(run("document.title"), "书城");

    open(base + "store/activity/welcome");
    takeSent();
    // All perk buttons are clicked in document order within one script, so the expected list below
    // is in that order too.
    run("document.querySelectorAll('.perk button').forEach(b => b.click())");
    EXPECT_EQ(takeSent(),
        Value::array({ { "jumpToLogin", { { "url", "/store/activity/welcome?from=login" } } },
            { "jump", { { "tab", 5 } } }, { "jumpToPay", Value::object() } }));
    EXPECT_EQ(run("window.errors.length"), 0);
}

// No recording bridge is added here, so window.appBridge does not exist and the pages have to
// manage as in a plain browser.
TEST_F(StorePagesBrowserTest, withoutTheBridgeLinksStillNavigateAndButtonsStayQuiet)
{
    open(DUVORequest::bookStoreRequset().url);
    run("document.querySelector('.grid-book').click()");
    // The click makes the page follow its own link, and run does not wait for that. Without this
    // wait the title could still be the old one.
    ASSERT_TRUE(browser.waitForEvent("Page.loadEventFired", session));
    EXPECT_EQ(run("document.title"), "雾港来信");
    run("document.getElementById('add').click(); document.getElementById('read').click()");
    EXPECT_EQ(run("document.title"), "雾港来信");
    // The label stays unchanged because nothing called hasFavorite, which is what marks a book in
    // the bridge test.
    EXPECT_EQ(text("#add"), "加入书架");
    EXPECT_EQ(run("window.errors.length"), 0);
}

TEST_F(StorePagesBrowserTest, aSearchKeywordReachesTheServiceDecodedExactlyOnce)
{
    // The inner spaces and the ampersand are the hard part: an unescaped & would end the query
    // value early, and escaping twice would leave percent signs in the text.
    const std::string keyword = "雾港 来信 & 山海";
    // Forgets earlier requests, so the loop below sees only those caused by this search.
    service().clearRequests();
    // The blanks around the keyword must be gone by the time it reaches the page and the service,
    // while those inside it stay.
    open(DUVORequest::urlWithSearchKeyWord("  " + keyword + " "));
    EXPECT_EQ(text("#keyword"), keyword);
    EXPECT_EQ(text("#count"), "2");
    // Without this flag the test would pass if no search request had arrived, since the loop would
    // then check nothing.
    bool seen = false;
    for (const auto& request : service().requests()) {
        if (request.c == "search") {
            EXPECT_EQ(request.queryValue("keyword"), keyword);
            seen = true;
        }
    }
    EXPECT_TRUE(seen);
}

} // namespace
