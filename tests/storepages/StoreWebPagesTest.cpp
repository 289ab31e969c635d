// Store pages on the real engine (under Xvfb) against the stand-in book service.
#include "account/DUVOApplication.h"
#include "account/User.h"
#include "bookdata/DUVORequest.h"
#include "bookdata/DUVOWorkingFolderManager.h"
#include "bookdata/RCBookInfoManager.h"
#include "bookdata/RCBookManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/HeadlessHost.h"
#include "platform/net/Reachability.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "reader/ChapterManager.h"
#include "shell/Commons.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "storepages/StorePageSupport.h"
#include "storepages/StorePages.h"
#include "tests/platform/ui/UiTest.h"
#include "tests/storepages/SignedInPagesFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

using bookservice::ScriptedReply;
using foundation::Value;

namespace {

class StoreWebPagesTest : public SignedInPagesFixture {
protected:
    // Waits for drawn content and lays the window out first, so the picture holds the page and not
    // a blank view. A failure here is recorded but does not end the calling test.
    void saveShot(const std::string& name, const std::shared_ptr<web::WebView>& webView)
    {
        EXPECT_TRUE(waitFor([&] { return webView->hasDrawnContent(); }, "the page's content drawn"));
        ui::Application::shared().layoutIfNeeded();
        auto shot = host.screenshot();
        EXPECT_TRUE(shot->writePng(home() / name));
        keepForReview(home() / name);
    }
    // The base address without its last character, the slash, so that a path can follow: origin()
    // + "/a.html" has a single slash between host and path.
    std::string origin() const
    {
        std::string base = service().baseUrl();
        return base.substr(0, base.size() - 1);
    }
    // Lets the const origin() reach the base's non-const accessor, which this one hides. The call
    // must stay qualified: an unqualified one would find this method again and recurse without
    // end.
    bookservice::BookService& service() const
    {
        return const_cast<StoreWebPagesTest*>(this)->BookServiceFixture::service();
    }
};

// The paragraph "who" starts empty and is filled only by the callback of getLoginInfo, so its text
// shows both that the bridge answered and what it said.
constexpr const char* kStoreHome = R"(<!DOCTYPE html><html><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width"><title>精选书城</title>
<style>body{margin:0;font-family:sans-serif;background:#fff}h2{margin:12px;font-size:17px;color:#333}
.row{display:flex;padding:10px 12px;border-bottom:1px solid #eee}.cover{width:54px;height:72px;border-radius:3px;margin-right:12px}
.t{font-size:15px;color:#222}.a{font-size:13px;color:#999;margin-top:6px}</style></head><body>
<h2>本周推荐</h2>
<div class="row"><div class="cover" style="background:#e9a35b"></div><div><div class="t">山海行记</div><div class="a">林间客 · 连载中</div></div></div>
<div class="row"><div class="cover" style="background:#5b8fe9"></div><div><div class="t">星河夜航</div><div class="a">青灯 · 已完结</div></div></div>
<div class="row"><div class="cover" style="background:#6cc08b"></div><div><div class="t">南窗小记</div><div class="a">半亩 · 连载中</div></div></div>
<p id="who"></p>
<script>appBridge.callHandler('getLoginInfo', {}, function (info) { document.getElementById('who').textContent = info; });</script>
</body></html>)";

TEST_F(StoreWebPagesTest, storeTabShowsThePageTitleAndTheBridgeAnswersTheLoginInfo)
{
    service().queueReply("preference.index", ScriptedReply::text(kStoreHome));
    auto tab = show(std::make_shared<RCBookStoreViewController>());
    ASSERT_TRUE(host.findByText("书城")); // the tab's name until the page has a title
    auto webView = tab->bookWebView();
    ASSERT_TRUE(webView);
    ASSERT_TRUE(waitFor([&] { return host.findByText("精选书城") != nullptr; }));
    // One question at a time, each waited for; an answer that comes after the test is harmless.
    std::optional<std::string> who;
    ASSERT_TRUE(waitFor([&] {
        // The outer optional tells whether the callback has run, the inner one whether it brought
        // a value. Each attempt has its own, held by the callback too, so a late answer never
        // lands in a later attempt's result.
        auto answer = std::make_shared<std::optional<std::optional<std::string>>>();
        webView->evaluateJavaScript(
            "document.getElementById('who').textContent", [answer](auto json, auto) { *answer = json; });
        if (!testsupport::waitFor([answer] { return answer->has_value(); }))
            return false;
        who = **answer;
        // The result comes as JSON, so a paragraph still empty reads as a pair of quotes. That
        // means the bridge has not answered yet, and the outer wait asks again.
        return who && !who->empty() && *who != "\"\"";
    }));
    Value expected { { "passid", 4242 }, { "is_auto_register", 0 },
        { "uuid", "0123456789abcdef0123456789abcdef" } };
    // Parsing takes off the quoting the script result adds. The text within must equal what the
    // app's own encoder makes of the expected fields.
    EXPECT_EQ(Value::parse(*who).get<std::string>(),
        RCBookManager::defaultManager().getPostDataNotURLWithParams(expected));
    // The tab asked for its page with the user's parameter, and the page's user agent names the app.
    auto requests = service().requests();
    // Ends the test here on an empty list, as front() below needs an element.
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().c, "preference");
    EXPECT_EQ(requests.front().param["passid"], 4242);
    EXPECT_NE(
        requests.front().header("User-Agent").find(" ioskavoreader webviewversion/"), std::string::npos);
    // The title can come before the load ends, and the progress with it.
    EXPECT_TRUE(waitFor([&] { return tab->progress() == 1.0f; })) << tab->progress();
    saveShot("store-tab.png", webView);
}

TEST_F(StoreWebPagesTest, pageOfAnotherOriginCallingEveryHandlerGetsNoAnswerAndChangesNothing)
{
    // Tries the 17 handler names and then null, each in two ways: as the bridge's document event,
    // with ids 1 to 18, and as a direct post to the message handler. The catch lets the loop go on
    // where the direct way throws. After 800 ms the title reports the type of appBridge and the
    // number of answers, so any answer must come within that time to be counted.
    std::string probe = R"(<html><head><title>probe</title></head><body><script>
var names = ['hasBookId','hasTushuId','downloadToShelf','jumpToTab','freeRead','jumpToReadPage','jumpToTushuReadPage',
 'downloadToTushuShelf','showToast','webviewClick','jumpToAward','getLoginInfo','share','jump','jumpToLogin',
 'jumpToPhoneBind','urlJump3'];
var data = {urlId: 10001, bookId: 10001, chapterId: 1, msg: 'x', code: 'c', tab: 5, type: 0, url: '/x', data: {link: 'l', showid: '1'}};
var answered = [];
names.concat([null]).forEach(function (n, i) {
  document.dispatchEvent(new CustomEvent('appbridge:send', {detail: JSON.stringify({handler: n, data: data, id: i + 1})}));
  try { window.webkit.messageHandlers.appBridge.postMessage({handler: n, data: data}).then(function () { answered.push(n); }); } catch (e) {}
});
document.addEventListener('appbridge:answer', function (e) { answered.push(e.detail); });
setTimeout(function () { document.title = 'done:' + (typeof appBridge) + ':' + answered.length; }, 800);
</script></body></html>)";
    service().queueReply("/probe.html", ScriptedReply::text(probe));
    auto detail = std::make_shared<DUVOBookDetailVCtrl>();
    // The same service on the same port, but named localhost: an origin is made of scheme, host
    // name and port, so a different name is enough to make it a different one.
    std::string other = "http://localhost:" + std::to_string(service().port()) + "/probe.html";
    detail->setLink(other);
    show(detail);
    // A marker that differs from the 10001 in the probe's data, so a handler that stored the
    // page's id would show in the check below.
    ChapterManager::shareChapterManager().setBookId(std::string("untouched"));
    ASSERT_TRUE(waitFor([&] { return detail->bookWebView()->title().rfind("done:", 0) == 0; }));
    // "undefined" means the page's scripts see no appBridge object, and 0 that neither way of
    // calling brought an answer.
    EXPECT_EQ(detail->bookWebView()->title(), "done:undefined:0");
    // What the page posted reached the app before its title; a script's answer
    // comes after both.
    bool answered = false;
    detail->bookWebView()->evaluateJavaScript("0", [&](auto, std::string) { answered = true; });
    ASSERT_TRUE(waitFor([&] { return answered; }));
    // Runs what the messages may have queued on the run loop, so that the checks below would see a
    // late effect.
    foundation::RunLoop::drain();
    EXPECT_FALSE(detail->presentedViewController()) << "no alert, login or binding screen";
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_TRUE(ui::ProgressHUD::allOn(*window).empty());
    EXPECT_EQ(ChapterManager::shareChapterManager().bookId(), std::optional<std::string>("untouched"));
    EXPECT_TRUE(detail->urlId().empty());
    EXPECT_TRUE(detail->bookId().empty());
    // A handler that acted could also show up as traffic: downloadToShelf, for one, makes the app
    // ask for a chapter package.
    for (const auto& request : service().requests())
        EXPECT_EQ(request.path, "/probe.html") << request.target;
}

TEST_F(StoreWebPagesTest, backAddressGoesBackAndReloadRecoversFromTheFailurePage)
{
    service().queueReply("/a.html",
        ScriptedReply::text("<html><head><title>page A</title></head><body>"
                            "<a id=next href='/b.html'>B</a></body></html>"));
    // The host "back" is no page to load. The app has to take the address as a command and return
    // to the history entry before this one.
    service().queueReply("/b.html",
        ScriptedReply::text("<html><head><title>page B</title></head><body>"
                            "<a id=back href='http://back/'>back</a></body></html>"));
    auto detail = std::make_shared<DUVOBookDetailVCtrl>();
    detail->setLink(origin() + "/a.html");
    show(detail);
    auto webView = detail->bookWebView();
    ASSERT_TRUE(waitFor([&] { return webView->title() == "page A"; }));
    // Clicking the link makes page B a navigation from page A, which leaves A in the history for
    // the back address to return to.
    webView->evaluateJavaScript("document.getElementById('next').click()");
    ASSERT_TRUE(waitFor([&] { return webView->title() == "page B"; }));
    EXPECT_TRUE(detail->navigationItem().leftBarButtonItem() != nullptr);
    webView->evaluateJavaScript("document.getElementById('back').click()");
    ASSERT_TRUE(waitFor([&] { return webView->title() == "page A"; }));
    EXPECT_EQ(webView->url(), origin() + "/a.html");

    // The service goes away: the failure page stands in; once it is back, "重新加载" recovers.
    int port = service().port();
    service().stop();
    webView->loadURL(origin() + "/c.html");
    ASSERT_TRUE(waitFor([&] { return webView->title() == "加载失败"; }));
    EXPECT_TRUE(waitFor([&] { return detail->progress() == 1.0f; })) << detail->progress();
    saveShot("store-failure-page.png", webView);
    // Writes the finding into the title, which the test can wait on without a callback.
    webView->evaluateJavaScript(
        "document.title = document.querySelector('a.back') ? 'offers back' : 'no back'");
    EXPECT_TRUE(waitFor([&] { return webView->title() == "offers back"; })) << "page A is behind it";
    ASSERT_EQ(service().start(port), port);
    service().queueReply("/c.html", ScriptedReply::text("<html><head><title>page C</title></head></html>"));
    webView->evaluateJavaScript("document.querySelector('a.retry').click()");
    ASSERT_TRUE(waitFor([&] { return webView->title() == "page C"; }));
    // The address must be that of the page asked for, not one belonging to the failure page.
    EXPECT_EQ(webView->url(), origin() + "/c.html");
}

TEST_F(StoreWebPagesTest, addingToTheShelfMarksThePageAndCreatesTheBook)
{
    // The page defines hasFavorite itself and puts its argument in the title, so the title
    // "hasFavorite(1)" proves that the app called back into the page after the addition.
    std::string page
        = R"(<html><head><meta charset="utf-8"><title>山海行记</title></head><body><button id=add>加入书架</button>
<script>function hasFavorite(n) { document.title = 'hasFavorite(' + n + ')'; }
document.getElementById('add').onclick = function () { appBridge.callHandler('downloadToShelf', {bookId: 10001}); };
</script></body></html>)";
    service().queueReply("/detail.html", ScriptedReply::text(page));
    auto detail = std::make_shared<DUVOBookDetailVCtrl>();
    detail->setLink(origin() + "/detail.html");
    show(detail);
    auto webView = detail->bookWebView();
    ASSERT_TRUE(waitFor([&] { return webView->title() == "山海行记"; }))
        << webView->title() << " " << webView->url() << " " << service().requestCount();
    // The book must be absent before the click, or finding it afterwards would prove nothing.
    ASSERT_FALSE(RCBookInfoManager::isExistBookInfoByBookID(std::string("10001")));
    webView->evaluateJavaScript("document.getElementById('add').click()");
    ASSERT_TRUE(waitFor([&] { return webView->title() == "hasFavorite(1)"; }));
    // Waited for separately, so the test does not depend on whether the page is marked before or
    // after the book is stored.
    ASSERT_TRUE(waitFor([&] { return RCBookInfoManager::isExistBookInfoByBookID(std::string("10001")); }));
    EXPECT_TRUE(host.findByText("添加成功"));
    EXPECT_EQ(detail->bookId(), "10001");
    // Collected over the whole list, so the order of the two requests and others between them do
    // not matter.
    bool asked = false, recorded = false;
    for (const auto& request : service().requests()) {
        asked = asked || request.a == "getChapterPackage";
        recorded = recorded || (request.c == "favorite" && request.a == "add");
    }
    EXPECT_TRUE(asked);
    EXPECT_TRUE(recorded) << "a registered user's addition goes to the cloud shelf";
}

TEST_F(StoreWebPagesTest, idsPastTheSigned64BitRangeGetNoRequestAndNoFolder)
{
    // The two ids too large for the service's integers come first; the book
    // that follows shows when the page's messages have all been handled.
    std::string page = R"(<html><head><title>ids</title></head><body><script>
['18446744073709551615', '9223372036854775808', 10001].forEach(function (id) {
  appBridge.callHandler('downloadToShelf', {bookId: id});
});
</script></body></html>)";
    service().queueReply("/ids.html", ScriptedReply::text(page));
    auto detail = std::make_shared<DUVOBookDetailVCtrl>();
    detail->setLink(origin() + "/ids.html");
    show(detail);
    ASSERT_TRUE(waitFor([&] { return RCBookInfoManager::isExistBookInfoByBookID(std::string("10001")); }));
    EXPECT_EQ(detail->bookId(), "10001");
    for (const auto& request : service().requests()) {
        // Leaves off the last digit of 9223372036854775808, so an id clamped to the signed
        // maximum, which ends in 807, is caught as well. The other pattern is likewise
        // 18446744073709551615 without its final 5.
        EXPECT_EQ(request.target.find("922337203685477580"), std::string::npos) << request.target;
        EXPECT_EQ(request.target.find("1844674407370955161"), std::string::npos) << request.target;
        EXPECT_EQ(request.param.dump().find("922337203685477580"), std::string::npos) << request.target;
        EXPECT_EQ(request.param.dump().find("1844674407370955161"), std::string::npos) << request.target;
    }
    auto& folders = DUVOWorkingFolderManager::defaultManager();
    for (const char* id : { "18446744073709551615", "9223372036854775808" })
        EXPECT_FALSE(std::filesystem::exists(folders.bookPathWithBookID(id))) << id;
}

TEST_F(StoreWebPagesTest, searchKeywordReachesTheServiceDecodedExactlyOnce)
{
    service().queueReply("search.", ScriptedReply::text("<html><head><title>results</title></head></html>"));
    auto results = std::make_shared<DUVOSearchListVCtrl>();
    // Each part of the keyword tests something: the outer spaces must be trimmed, a bare & would
    // cut the query value short, and the literal %20 would turn into a space if decoded twice.
    results->setUrlString(DUVORequest::urlWithSearchKeyWord("  山海 & 行记%20  "));
    show(results);
    ASSERT_TRUE(waitFor([&] {
        for (const auto& request : service().requests())
            if (request.c == "search")
                return true;
        return false;
    }));
    // The wait above ensures at least one search request, so these checks run at least once.
    for (const auto& request : service().requests())
        if (request.c == "search") {
            EXPECT_EQ(request.queryValue("keyword"), "山海 & 行记%20");
            EXPECT_EQ(request.param["passid"], 4242);
        }
}

} // namespace
