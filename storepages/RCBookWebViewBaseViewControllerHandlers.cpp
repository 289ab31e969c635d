// The store pages' bridge table.
#include "account/DUVOApplication.h"
#include "account/User.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ValueReading.h"
#include "platform/services/Analytics.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "reader/ChapterManager.h"
#include "shellui/WeakCall.h"
#include "stats/VOZivEruva.h"
#include "storepages/RCBookWebViewBaseViewController.h"
#include "storepages/StoreNavigation.h"
#include "storepages/StorePages.h"

using foundation::Value;
using Respond = web::JavascriptBridge::ResponseCallback;
namespace support = StorePageSupport;

namespace {

// The member, or null.
const Value& field(const Value& data, const char* key)
{
    // One shared null outlives every call, so the returned reference stays valid and callers can
    // read an absent member without checking for it.
    static const Value none;
    const Value* value = foundation::ValueReading::member(data, key);
    return value ? *value : none;
}

} // namespace

void RCBookWebViewBaseViewController::registerStoreHandlers()
{
    auto bridge = this->bridge();
    if (!bridge)
        return;
    // Handlers hold the page weakly: the bridge lives inside it.
    auto weak = weakPage(*this);
    // This helper captures local variables by reference, which holds because it is used within
    // this method; what the bridge keeps is the weak wrapper and the body.
    auto on = [&](const std::string& name,
                  std::function<void(RCBookWebViewBaseViewController&, const Value&, const Respond&)> body) {
        bridge->registerHandler(name, weakCall(weak, std::move(body)));
    };
    on("hasBookId", [](auto& self, const Value& data, const Respond&) {
        if (auto id = support::pageId(field(data, "urlId"))) {
            self.m_urlId = *id;
            self.markIfOnShelf(self.m_urlId);
        }
    });
    // Reads the same "urlId" key as the handler above but stores it in m_bookId, the id
    // downloadBookToShelf() works with.
    on("hasTushuId", [](auto& self, const Value& data, const Respond&) {
        if (auto id = support::pageId(field(data, "urlId"))) {
            self.m_bookId = *id;
            self.markIfOnShelf(self.m_bookId);
        }
    });
    on("downloadToShelf", [](auto& self, const Value& data, const Respond&) { self.addToShelf(data, 0); });
    on("jumpToTab", [](auto&, const Value&, const Respond& respond) { respond(kHandlerAcknowledgement); });
    // Opens the reader with the book type left as it was, unlike the two handlers below, which set
    // it first.
    on("freeRead", [](auto& self, const Value& data, const Respond&) { self.showFolivoForWebChapter(data); });
    on("jumpToReadPage", [](auto& self, const Value& data, const Respond& respond) {
        // The page is answered before the reader is tried, so it gets its acknowledgement even
        // when the message is refused or there is no network.
        respond(kHandlerAcknowledgement);
        ChapterManager::shareChapterManager().setBookType(BookType::OnlineNovel);
        self.showFolivoForWebChapter(data);
    });
    on("jumpToTushuReadPage", [](auto& self, const Value& data, const Respond& respond) {
        respond(kHandlerAcknowledgement);
        ChapterManager::shareChapterManager().setBookType(BookType::PrintedBook);
        self.showFolivoForWebChapter(data);
    });
    on("downloadToTushuShelf",
        [](auto& self, const Value& data, const Respond&) { self.addToShelf(data, 1); });
    on("showToast",
        [](auto& self, const Value& data, const Respond& respond) { self.showToast(data, respond); });
    on("webviewClick", [](auto&, const Value& data, const Respond&) {
        if (!foundation::ValueReading::member(data, "code"))
            return;
        // A string code goes to analytics if its id is accepted; the statistics call after it
        // receives the code whatever its type.
        const Value& code = data["code"];
        if (code.is_string() && VOZivEruva::isAcceptablePageEventId(code.get<std::string>()))
            services::Analytics::event(code.get<std::string>());
        VOZivEruva::eventFromPage(code);
    });
    on("jumpToAward", [](auto& self, const Value&, const Respond&) { self.loadNoviceAward(); });
    on("getLoginInfo", [](auto& self, const Value&, const Respond& respond) { self.getLoginInfo(respond); });
    on("share", [](auto& self, const Value& data, const Respond&) { self.shareAction(data, true); });
    on("jump", [](auto& self, const Value& data, const Respond&) { self.jumpWithData(data); });
    on("jumpToLogin", [](auto& self, const Value& data, const Respond&) { self.loginWithData(data); });
    on("jumpToPhoneBind", [](auto& self, const Value& data, const Respond&) { self.bindingWithData(data); });
    on("urlJump3", [](auto& self, const Value& data, const Respond&) { self.openBookDetail(data); });
}

void RCBookWebViewBaseViewController::addToShelf(const Value& data, int bookType)
{
    auto id = support::pageId(field(data, "bookId"));
    if (!id)
        return;
    // downloadBookToShelf() takes no arguments: it reads the id from m_bookId and the type from
    // the chapter manager, so both have to be set before it is called.
    m_bookId = *id;
    ChapterManager::shareChapterManager().setBookType(
        bookType == 1 ? BookType::PrintedBook : BookType::OnlineNovel);
    downloadBookToShelf();
    // Runs as soon as the download has been started, without waiting for its result.
    updateDownloadToShelfRecordToserverWithBookID(m_bookId);
}

void RCBookWebViewBaseViewController::loadNoviceAward()
{
    // The web view steps back first, so the page that asked for the award is no longer in front
    // when the user returns.
    if (auto webView = bookWebView())
        webView->goBack();
    if (auto open = StoreNavigation::shared().openNoviceAward)
        open();
}

void RCBookWebViewBaseViewController::jumpWithData(const Value& data)
{
    const Value& tab = field(data, "tab");
    // The tab may come as a number or as text: 5 and "5" both pass, while "abc" reads as 0. A
    // missing number also compares unequal to 5, so the message is dropped.
    std::optional<std::int64_t> number = foundation::checkedInteger<std::int64_t>(tab);
    if (!number && tab.is_string())
        number = std::atoll(tab.get<std::string>().c_str());
    if (number != 5)
        return;
    auto user = DUVOApplication::sharedApplication().user();
    auto& navigation = StoreNavigation::shared();
    // An automatically registered account counts as not signed in and is sent to the login.
    if (!user || user->is_auto_register != 0) {
        // After this login the VIP page is not opened.
        auto* own = navigationController();
        // An ad page inside a presented stack logs in on that stack, with style 0; every other
        // case uses style 1 and passes no stack.
        bool modalActivity = pageKind() == PageKind::AdWeb && own && own->presentingViewController();
        std::shared_ptr<ui::NavigationController> stack;
        if (modalActivity)
            stack = std::static_pointer_cast<ui::NavigationController>(own->shared_from_this());
        presentLogin(modalActivity ? 0 : 1, stack, nullptr);
        return;
    }
    // The style is set before the hook runs, so it is in place by the time the VIP page opens.
    DUVOApplication::sharedApplication().setRechargeStyle(3);
    if (navigation.pushVIPPage)
        navigation.pushVIPPage(*this);
}

void RCBookWebViewBaseViewController::loginWithData(const Value& data)
{
    std::string path = support::textOf(field(data, "url"));
    auto alert = ui::AlertController::make("提示", "请先登录或注册");
    alert->addAction({ "取消", ui::AlertActionStyle::Cancel, nullptr });
    // The alert keeps this action, so it holds the page weakly and does nothing if the page has
    // gone before the tap.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    alert->addAction({ "去登录", ui::AlertActionStyle::Default, [weak, path] {
                          auto self = std::dynamic_pointer_cast<RCBookWebViewBaseViewController>(weak.lock());
                          // Without a path the alert still appears, but its login button just
                          // closes it.
                          if (self && !path.empty())
                              self->gotoLoginOrGegisterWithURL(path);
                      } });
    presentViewController(alert, true);
}

void RCBookWebViewBaseViewController::gotoLoginOrGegisterWithURL(const std::string& url)
{
    // The path is checked before the login is presented, so a refused one does not put the user
    // through a login that leads nowhere.
    const auto path = support::servicePagePath(url).value_or("");
    if (path.empty()) {
        foundation::Log::info("store page: login path refused");
        return;
    }
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // The checked path is copied into the callback, since the login finishes long after this
    // method has returned.
    presentLogin(1, nullptr, [weak, path] {
        if (auto self = std::dynamic_pointer_cast<RCBookWebViewBaseViewController>(weak.lock()))
            self->loadPageAfterLogin(path);
    });
}

void RCBookWebViewBaseViewController::loadPageAfterLogin(const std::string& path)
{
    // The request is built after the login, not before it, so that it is made for the new user.
    if (auto webView = bookWebView())
        webView->loadRequest(loadWebURL(path));
}

void RCBookWebViewBaseViewController::openBookDetail(const Value& data)
{
    std::string path = support::textOf(field(data, "url"));
    if (path.empty())
        return;
    // No value means the path was refused. An accepted one is appended to hostRoot(), so the page
    // message does not choose the front of the link.
    const auto rooted = support::servicePagePath(path);
    if (!rooted) {
        foundation::Log::info("store page: detail path refused");
        return;
    }
    auto detail = std::make_shared<DUVOBookDetailVCtrl>();
    // The link is set before the push, so the detail page already has its address when it is
    // shown.
    detail->setLink(support::hostRoot() + *rooted);
    if (auto* navigation = navigationController())
        navigation->pushViewController(detail, false);
}
