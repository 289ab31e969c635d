// From a fresh home: the store, the detail page of a book that is not on the
// shelf, "阅读", the reader, and back through the add-to-shelf alert. The
// pages run on the fake engine; the bridge messages are the ones the
// stand-in's pages send, and the catalogue and chapter come from the stand-in
// over HTTP.
#include "tests/storepages/StoreFixture.h"
#include "tests/support/Exchanges.h"

#include "account/DUVOApplication.h"
#include "account/User.h"
#include "bookdata/DUVOWorkingFolderManager.h"
#include "bookdata/RCBookInfoManager.h"
#include "bookdata/RCChapterInfoManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/host/Driving.h"
#include "platform/host/HeadlessHost.h"
#include "platform/net/Reachability.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/web/FakeWebEngine.h"
#include "platform/web/JavascriptBridge.h"
#include "reader/ChapterManager.h"
#include "reader/DUVOFolivo.h"
#include "reader/DUVOReaderVCtrl.h"
#include "reader/PaginateManager.h"
#include "reader/ReaderStateManager.h"
#include "reader/ReadingDownloadManager.h"
#include "reader/controls/ReadingThemeManager.h"
#include "readinghistory/RecentReadManager.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "storepages/StorePages.h"

#include <gtest/gtest.h>

using foundation::Value;

namespace {

// The bridge payload on the page's "阅读" button (HTML-escaped JSON).
Value readButtonPayload(const std::string& html)
{
    const auto button = html.find("id=\"read\"");
    const std::string attribute = "data-payload=\"";
    const auto start = html.find(attribute, button);
    if (button == std::string::npos || start == std::string::npos)
        return Value();
    const auto from = start + attribute.size();
    std::string text = html.substr(from, html.find('"', from) - from);
    const std::pair<const char*, const char*> entities[]
        = { { "&quot;", "\"" }, { "&#39;", "'" }, { "&lt;", "<" }, { "&gt;", ">" }, { "&amp;", "&" } };
    for (const auto& [entity, character] : entities)
        for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::string(entity).size(), character);
    return Value::parse(text, nullptr, false);
}

class StoreBookOpensTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        ui::Application::shared().reset();
        ui::Screen::main().setSize({ 375, 667 });
        ui::Screen::main().setScale(1);
        web::WebView::setEngineFactory(web::FakeWebEngine::factory());
        net::Reachability::setOverride(true);
        auto user = std::make_shared<User>();
        user->passid = 7;
        DUVOApplication::sharedApplication().setUser(user);
        foundation::UserDefaults::standard().setBool(DUVOFolivo::kFirstOpenReaderViewKey, true);
        PaginateManager::sharePaginateManager().setSettingsProvider(nullptr);
        PaginateManager::sharePaginateManager().useMainScreen();
        ReadingThemeManager::shareReadingThemeManager().setSettingsProvider(nullptr);
        resetReader();
        ReadingDownloadManager::shareReaderContentManager();
        window = host.keyWindow();
    }
    void TearDown() override
    {
        window.reset();
        ui::Application::shared().reset();
        resetReader();
        web::WebView::setEngineFactory(nullptr);
        DUVOApplication::sharedApplication().setUser(nullptr);
        net::Reachability::reset();
        StoreFixture::TearDown();
    }
    static void resetReader()
    {
        auto& chapters = ChapterManager::shareChapterManager();
        chapters.closeBook();
        chapters.setBookType(ChapterManager::OnlineNovel);
        chapters.setBookEnterType(ChapterManager::Bookshelf);
        chapters.setHasChapters(true);
        auto& state = ReaderStateManager::sharedReaderStateManager();
        state.updateState(0, "", "", false, false);
        state.setCatalogDownloadState(0);
        state.removeAllChapters();
    }
    // A message from the page shown by `page`, as its bridge script sends it.
    static void send(RCBookWebViewBaseViewController& page, const std::string& handler, const Value& data)
    {
        auto& engine = static_cast<web::FakeWebEngine&>(page.bookWebView()->engine());
        Value message { { "handler", handler }, { "data", data } };
        engine.postMessage(
            web::JavascriptBridge::kChannel, message.dump(), [](std::optional<std::string>) {});
        foundation::RunLoop::drain();
    }

    host::HeadlessHost host;
    std::shared_ptr<ui::Window> window;
};

// The store set the chapter before the book's catalogue was stored; the
// reader then asked for a chapter with no record, got no answer and never
// asked again: a spinner for ever. Leaving through "不添加" cleared the book
// before the reading history was written.
TEST_F(StoreBookOpensTest, bookNotOnTheShelfHungOnTheSpinnerAndLeftNoHistory)
{
    auto store = std::make_shared<RCBookStoreViewController>();
    auto navigation = DUVOBaseNavCtrl::make(store);
    window->setRootViewController(navigation);
    host::settle(host);
    send(*store, "urlJump3", Value { { "url", "/app/index.php/c/detail/id/10001" } });
    host::settle(host);
    auto detail = std::dynamic_pointer_cast<DUVOBookDetailVCtrl>(navigation->topViewController());
    ASSERT_TRUE(detail);
    const Value read = readButtonPayload(get(detail->link()).body);
    ASSERT_EQ(read.value("bookId", 0), 10001) << read.dump();
    ASSERT_EQ(read.value("bookIsCover", 0), 1);
    ASSERT_FALSE(RCBookInfoManager::isExistBookInfoByBookID("10001"));

    const double tapped = foundation::RunLoop::now();
    send(*detail, "jumpToReadPage", read);
    // The reader is pushed once the page's chapter is noted in the store.
    std::shared_ptr<DUVOFolivo> screen;
    ASSERT_TRUE(waitFor([&] {
        screen = std::dynamic_pointer_cast<DUVOFolivo>(navigation->topViewController());
        return screen != nullptr;
    }));
    advance(0.5); // the push
    // The first chapter is shown as soon as the stand-in's replies are in:
    // the clock does not move while the test waits for them.
    auto firstChapterShown = [&] {
        auto page = screen->currentReaderPage();
        return page && page->currentChapterId() == "1000101"
            && page->textContent().find(u"海风吹过码头") != std::u16string::npos
            && page->activityView()->isHidden();
    };
    ASSERT_TRUE(waitFor(firstChapterShown));
    EXPECT_LE(foundation::RunLoop::now() - tapped, 1.0);
    EXPECT_EQ(requestsFor("book", "getChapter"), 1);
    int firstChapterAsked = 0; // the next chapters may be fetched ahead meanwhile
    for (const auto& request : service().requests()) {
        const Value id = request.param.is_object() ? request.param.value("chapter_id", Value()) : Value();
        firstChapterAsked
            += request.a == "getChapterContent" && (id == Value("1000101") || id == Value(1000101));
    }
    EXPECT_EQ(firstChapterAsked, 1);

    screen->goBack(); // the top bar's back button
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "建议您添加到书架，方便下次阅读。");
    ASSERT_TRUE(alert->chooseAction("不添加"));
    host::settle(host);
    EXPECT_EQ(navigation->topViewController(), detail);
    waitForStoreWriters();
    // Chapters fetched ahead that land after leaving bring no folder back.
    ASSERT_TRUE(testsupport::settleExchanges());
    EXPECT_TRUE(RCChapterInfoManager::getAllChapterInfosByBookID(std::string("10001")).empty());
    EXPECT_FALSE(
        std::filesystem::exists(DUVOWorkingFolderManager::defaultManager().bookPathWithBookID("10001")));

    // The recent reads list the book at the chapter read.
    RecentReadManager history;
    bool listed = false;
    history.getListWithPage(1, [&](bool ok, long, bool fromLocal) { listed = ok && fromLocal; });
    ASSERT_TRUE(listed);
    ASSERT_EQ(history.recentReadList().size(), 1u);
    const auto& row = history.recentReadList()[0];
    EXPECT_EQ(row.bookID, "10001");
    EXPECT_EQ(row.chapterID, "1000101");
    EXPECT_EQ(row.bookName, "雾港来信");
    EXPECT_EQ(row.url_id, "60001");
}

} // namespace
