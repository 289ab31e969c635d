/*
 * Runs the store's web pages on top of a shared base page, whose viewDidLoad comes first because
 * the loads here need a web view and do nothing without one. Tabs build their request afresh and
 * swap in a new web view on each reload, whereas the login-reloading pages keep theirs and reload
 * it. A tab also remembers the page a login was asked for, so that the reload after the login can
 * open it. Detail and search-list pages read their address once, when the view loads, so it has to
 * be set before that.
 */
#include "storepages/StorePages.h"

#include "bookdata/DUVORequest.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "shellui/NavigationLook.h"
#include "shellui/WeakCall.h"
#include "stats/CountedEvent.h"
#include "storepages/DUVOSearchMineVCtrl.h"
#include "storepages/StoreNavigation.h"

#include <utility>

namespace {

constexpr const char* kLoginSuccessNotification = "kLoginSuccessNotification";

template <class Page> void addSearchButton(Page& page)
{
    NavigationLook::customNavigationBackButton(page, "search_bookshop_normal", "search_bookshop_highlight",
        weakCall(weakPage(page), &Page::searchAction), 1, "", 16, "#252525", "#9dbae3");
}

// Opens the search page while the stack holds at most `depth` pages.
void openSearch(ui::ViewController& page, std::size_t depth)
{
    // The tap is counted before the depth test, so it counts even when no page opens. Tabs pass 1
    // and the book detail page 2, so a tab with another page above it, or a detail page deeper in
    // the stack, opens no search.
    stats::countEvent("topbar_search");
    auto* navigation = page.navigationController();
    if (!navigation || navigation->viewControllers().size() > depth)
        return;
    // Results open as a search-result page on the search page's stack.
    DUVOSearchMineVCtrl::setResultPageOpener(
        [](ui::NavigationController& stack, const std::string& urlString) {
            // The address is set before the push, because the page reads it when its view loads.
            auto results = std::make_shared<DUVOSearchListVCtrl>();
            results->setUrlString(urlString);
            stack.pushViewController(results, true);
        });
    navigation->pushViewController(DUVOSearchMineVCtrl::make(), false);
}

} // namespace

void RCBookTabWebViewController::viewDidLoad()
{
    RCBookWebViewBaseViewController::viewDidLoad();
    NavigationLook::customNavigationTitle(*this, tabTitle(), 18, "#EBEBEB");
    loadTabRequest();
    addSearchButton(*this);
}

void RCBookTabWebViewController::loadTabRequest()
{
    if (auto webView = bookWebView())
        webView->loadURL(tabRequest().url);
}

void RCBookTabWebViewController::reloadWebView()
{
    // A plain reload forgets the page a login asked for, so a later login reload doesn't open it
    // by surprise.
    m_pageAfterLogin.clear();
    replaceWebView([this] { loadTabRequest(); });
}

void RCBookTabWebViewController::reloadWebViewAfterLogin()
{
    // Takes the page and empties the field in one step, so it is opened once. The lambda may hold
    // `page` by reference because replaceWebView calls it before returning.
    const std::string page = std::exchange(m_pageAfterLogin, {});
    // The base version is named outright: the tab's own override would store the path again, and
    // the next login reload would open it a second time.
    replaceWebView([this, &page] {
        if (page.empty())
            loadTabRequest();
        else
            RCBookWebViewBaseViewController::loadPageAfterLogin(page);
    });
}

void RCBookTabWebViewController::loadPageAfterLogin(const std::string& path)
{
    // The app's own reaction to the login reloads the tab in a new web view
    // (once the book service has synced the account); this page stays then.
    m_pageAfterLogin = path;
    RCBookWebViewBaseViewController::loadPageAfterLogin(path);
}

// Swaps the web view in a fixed order. The old view is cleaned and the bridge cleared first, then
// the new view is made, since `load` finds its target through bookWebView(). Handlers are
// registered after that, on the new view's bridge, as the old bridge is gone.
void RCBookTabWebViewController::replaceWebView(const std::function<void()>& load)
{
    if (auto old = bookWebView()) {
        old->cleanForDealloc();
        setBookWebView(nullptr);
    }
    clearBridge();
    auto root = view();
    // The loop walks its own copy of the list, so a clean-up that takes views out of the root
    // doesn't disturb it.
    auto subviews = root->subviews();
    for (const auto& subview : subviews)
        if (auto left = std::dynamic_pointer_cast<RCBookWebView>(subview))
            left->cleanForDealloc();
    makeWebView();
    load();
    registerHandler();
    reloadSetProgressEstimate();
}

void RCBookTabWebViewController::searchAction() { openSearch(*this, 1); }

net::HttpRequest RCBookStoreViewController::tabRequest() const { return DUVORequest::bookStoreRequset(); }
net::HttpRequest RCBookCategoryViewController::tabRequest() const
{
    return DUVORequest::bookCategoryRequset();
}
net::HttpRequest DUVOBookRankingVCtrl::tabRequest() const { return DUVORequest::bookRankRequset(); }

void DUVOBookDetailVCtrl::viewDidLoad()
{
    RCBookWebViewBaseViewController::viewDidLoad();
    if (!m_link.empty())
        loadWebView(m_link);
    addSearchButton(*this);
}

// Loads the address without storing it, so link() keeps the one set before.
void DUVOBookDetailVCtrl::loadWebView(const std::string& address)
{
    if (auto webView = bookWebView())
        webView->loadURL(address);
}

void DUVOBookDetailVCtrl::searchAction() { openSearch(*this, 2); }

void DUVOSearchListVCtrl::viewDidLoad()
{
    RCBookWebViewBaseViewController::viewDidLoad();
    // The builder escaped the keyword as a query value; escaping the address
    // again would make the service read "%E4..." instead of the keyword.
    if (auto webView = bookWebView(); webView && !m_urlString.empty())
        webView->loadURL(m_urlString);
}

void DUVOSearchListVCtrl::viewWillDisappear(bool animated)
{
    RCBookWebViewBaseViewController::viewWillDisappear(animated);
    stats::countEvent("topbar_back");
}

void LoginReloadingWebPage::viewDidLoad()
{
    RCBookWebViewBaseViewController::viewDidLoad();
    // The observation is kept in a member, so the page goes on listening for logins until
    // releaseComponent replaces it with an empty one.
    m_loginObservation = foundation::NotificationCenter::defaultCenter().addObserver(
        kLoginSuccessNotification, weakCall(weakPage(*this), &LoginReloadingWebPage::reloadPage));
}

void LoginReloadingWebPage::loadAddress(const std::string& address)
{
    if (auto webView = bookWebView())
        webView->loadURL(address);
}

void LoginReloadingWebPage::reloadPage()
{
    if (auto webView = bookWebView())
        webView->reload();
}

// Once this has run, loadAddress and reloadPage find no web view and do nothing, and the progress
// callback is cleared too.
void LoginReloadingWebPage::releaseComponent()
{
    setBookWebView(nullptr);
    clearBridge();
    m_urlId.clear();
    m_bookId.clear();
    m_HUD.reset();
    progressBlock = nullptr;
    m_loginObservation = {};
}

void DUVODetailFreeListVCtrl::viewDidLoad()
{
    LoginReloadingWebPage::viewDidLoad();
    // The id is read here once, so setDetailID has to come first; a page left at the default asks
    // for ".../id/0".
    loadRemotePage(StorePageSupport::hostRoot() + "/app/index.php/c/detail/id/" + std::to_string(m_detailID));
}

// No address is loaded here: it comes through loadWebView, which needs the web view to exist.
void DUVOAdWebVCtrl::viewDidLoad()
{
    LoginReloadingWebPage::viewDidLoad();
    if (auto bridge = this->bridge())
        bridge->registerHandler("jumpToPay", weakCall(weakPage(*this), &DUVOAdWebVCtrl::toRechargeAction));
}

void DUVOAdWebVCtrl::toRechargeAction()
{
    if (auto open = StoreNavigation::shared().openRecharge)
        open();
    // The page is dismissed even when the slot is empty.
    dismissViewController(true);
}
