#include "storepages/WebPageFrame.h"

#include "account/DUVOApplication.h"
#include "account/QENUserInfo.h"
#include "account/User.h"
#include "account/session/LoginModuleAction.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Queue.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/ValueReading.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "shellui/APNotificationCenter.h"
#include "storepages/StoreNavigation.h"
#include "storepages/StoreShare.h"

#include <sstream>

using foundation::Value;
namespace support = StorePageSupport;

namespace {

bool isLoadableScheme(const std::string& url)
{
    for (const char* scheme : { "http:", "https:", "file:" })
        if (url.rfind(scheme, 0) == 0)
            return true;
    return false;
}

// The failure page's state and the rules' retries belong to the web view
// whose history they describe.
RCBookWebView::FailurePage* failurePageOf(web::WebView& webView)
{
    auto* view = dynamic_cast<RCBookWebView*>(&webView);
    return view ? &view->failurePage() : nullptr;
}

RCBookWebView::Retried* retriedOf(web::WebView& webView)
{
    auto* view = dynamic_cast<RCBookWebView*>(&webView);
    return view ? &view->retried() : nullptr;
}

} // namespace

void WebPageFrame::attach(ui::ViewController& controller)
{
    m_page = controller.weak_from_this();
    m_progress.changed = [this](float value) {
        if (m_progressView) {
            // The bar moves to the value.
            ui::Rect frame = m_progressView->frame();
            if (auto bar
                = m_progressView->subviews().empty() ? nullptr : m_progressView->subviews().front()) {
                ui::View::animate(0.25, [&] {
                    bar->setFrame({ 0, 0, frame.width() * value, frame.height() });
                });
                bar->setHidden(value <= 0 || value >= 1);
            }
        }
        if (progressBlock)
            progressBlock(value);
    };
}

void WebPageFrame::makeWebView()
{
    auto& controller = page();
    auto view = controller.view();
    auto webView = RCBookWebView::make(view->bounds());
    auto self = controller.shared_from_this();
    webView->setDelegate(
        std::shared_ptr<web::WebViewDelegate>(self, static_cast<web::WebViewDelegate*>(this)));
    webView->setBookDelegate(
        std::shared_ptr<RCBookWebViewDelegate>(self, static_cast<RCBookWebViewDelegate*>(this)));
    view->addSubview(webView);
    m_bookWebView = webView;
}

void WebPageFrame::layoutWebView()
{
    auto view = page().view();
    if (m_bookWebView && m_bookWebView->superview() == view)
        m_bookWebView->setFrame(view->bounds());
}

void WebPageFrame::makeProgressView()
{
    auto* navigation = page().navigationController();
    double barWidth = 375, barHeight = 44;
    if (navigation) {
        auto bar = navigation->navigationBar();
        barWidth = bar->bounds().width();
        barHeight = bar->bounds().height();
    }
    m_progressView = std::make_shared<ui::View>(ui::Rect { 0, barHeight - 1, barWidth, 2 });
    m_progressView->setUserInteractionEnabled(false);
    auto fill = std::make_shared<ui::View>(ui::Rect { 0, 0, 0, 2 });
    fill->setBackgroundColor(ui::Color::rgb(255, 159, 81));
    fill->setHidden(true);
    m_progressView->addSubview(fill);
}

void WebPageFrame::showProgressView()
{
    auto* navigation = page().navigationController();
    if (!navigation || !m_progressView)
        return;
    auto bar = navigation->navigationBar();
    m_progressView->setFrame({ 0, bar->bounds().height() - 1, bar->bounds().width(), 2 });
    bar->addSubview(m_progressView);
}

void WebPageFrame::hideProgressView()
{
    if (m_progressView)
        m_progressView->removeFromSuperview();
}

std::shared_ptr<web::JavascriptBridge> WebPageFrame::makeBridge()
{
    web::JavascriptBridge::enableLogging();
    m_bridge = web::JavascriptBridge::bridgeForWebView(
        m_bookWebView, [](const Value&, const web::JavascriptBridge::ResponseCallback& respond) {
            respond(kDefaultAcknowledgement);
        });
    return m_bridge;
}

bool WebPageFrame::webViewShouldStartLoad(web::WebView& webView, const web::NavigationAction& action)
{
    // The user agent is stored when a web view is made; without it the request
    // goes again once, then passes.
    auto* retried = retriedOf(webView);
    if (retried && !foundation::UserDefaults::standard().stringForKey(RCBookWebView::kUserAgentDefault)
        && retried->userAgentURL != action.url) {
        retried->userAgentURL = action.url;
        webView.loadURL(action.url);
        return false;
    }
    if (action.url == support::kBackAddress) {
        // On the first page of the history it does nothing.
        if (webView.canGoBack())
            webView.goBack();
        return false;
    }
    if (action.url == support::kReloadAddress) {
        // On the failure page, reloading asks for the page it stands in for,
        // in the failure page's place: going back never shows it again.
        auto* failure = failurePageOf(webView);
        if (failure && !failure->base.empty() && (failure->shown || webView.url() == failure->url))
            webView.loadURLInPlace(failure->base);
        else
            webView.reload();
        return false;
    }
    if (support::pathOf(action.url) == support::kCompletionPath) {
        completeProgress();
        return false;
    }
    std::string current = webView.url();
    auto hash = action.url.find('#');
    bool fragmentJump
        = hash != std::string::npos && action.url.substr(0, hash) == current.substr(0, current.find('#'));
    bool topLevel = action.mainFrame && action.mainDocumentURL == action.url;
    if (topLevel && isLoadableScheme(action.url) && !fragmentJump) {
        m_currentURL = action.url;
        reset();
    }
    return true;
}

void WebPageFrame::webViewDidStartLoad(web::WebView&)
{
    m_progress.loadStarted();
    // The page's later balances are at most as new as this load.
    m_balanceAsked = UserBalance::ask();
}

void WebPageFrame::webViewDidFinishLoad(web::WebView& webView)
{
    if (auto* failure = failurePageOf(webView)) {
        const std::string url = webView.url();
        failure->shown
            = (failure->pending && url == failure->base) || (!failure->url.empty() && url == failure->url);
        failure->pending = false;
        if (!failure->shown)
            failure->hadPage = true;
    }
    finishLoadSteps(true);
}

void WebPageFrame::finishLoadSteps(bool styleScripts)
{
    if (!m_bookWebView)
        return;
    if (styleScripts) {
        m_bookWebView->evaluateJavaScript("document.documentElement.style.webkitUserSelect='none';");
        m_bookWebView->evaluateJavaScript("document.documentElement.style.webkitTouchCallout='none';");
    }
    pageDidFinishLoad();
    m_progress.loadEnded();
    readyStateSteps();
}

void WebPageFrame::readyStateSteps()
{
    // A finished main document is complete: asking the page would wait
    // behind its first drawing, and tell nothing new.
    if (m_bookWebView->documentComplete()) {
        readyStateIs("complete");
        return;
    }
    std::weak_ptr<ui::ViewController> weakPage = m_page;
    std::weak_ptr<RCBookWebView> weakView = m_bookWebView;
    m_bookWebView->evaluateJavaScript(
        "document.readyState", [this, weakPage, weakView](auto json, std::string) {
            auto keep = weakPage.lock();
            auto view = weakView.lock();
            if (!keep || !view || view != m_bookWebView || !json)
                return;
            Value state = Value::parse(*json, nullptr, false);
            readyStateIs(state.is_string() ? state.get<std::string>() : "");
        });
}

void WebPageFrame::readyStateIs(const std::string& readyState)
{
    if (readyState == "interactive") {
        m_progress.setInteractive();
        m_bookWebView->evaluateJavaScript(support::completionScript(m_bookWebView->url()));
    }
    if (!m_currentURL.empty() && m_currentURL == m_bookWebView->url() && readyState == "complete")
        completeProgress();
}

void WebPageFrame::webViewDidFailLoad(web::WebView& webView, const web::WebError& error)
{
    using web::WebError;
    foundation::Log::info(
        "web page failed (" + std::to_string(error.code) + "): " + web::withoutQuery(error.failingURL));
    if (error.code == WebError::kCannotShowURL || error.code == WebError::kFrameLoadInterrupted
        || error.code == WebError::kCancelled) {
        // nothing is shown
    } else if (error.code == WebError::kServerCertificateUntrusted) {
        // The one configured outside host reloads once; no certificate is ever accepted.
        std::string host = foundation::Settings::shared().string(support::kCertificateRetryHostSetting, "");
        auto* retried = retriedOf(webView);
        if (retried && !host.empty() && support::hostOf(error.failingURL) == host
            && retried->certificateURL != error.failingURL) {
            retried->certificateURL = error.failingURL;
            webView.reload();
        }
    } else if (webView.estimatedProgress() < 0.3 || error.code == WebError::kCannotFindHost) {
        if (auto* failure = failurePageOf(webView)) {
            // Reloading from the failure page asks for the failed address again.
            failure->base = error.failingURL.empty() ? webView.url() : error.failingURL;
            if (failure->shown) {
                // A retry from the failure page failed: it stays, and 返回 still leads where it did.
            } else {
                webView.scrollContentTo(0, 0);
                if (failure->hadPage || webView.canGoBack()) {
                    // The failure page follows the page shown in the history, so 返回
                    // (going back) shows that page again, with no request: an HTML
                    // string would take its place.
                    failure->url = webView.loadAppPage(support::failurePageHTML(true));
                } else {
                    // Nothing to go back to: the failure page stands at the failed address.
                    failure->pending = true;
                    webView.loadHTMLString(support::failurePageHTML(false), failure->base);
                }
            }
        }
    }
    m_progress.loadEnded();
    if (m_bookWebView)
        readyStateSteps();
    completeProgress();
}

void WebPageFrame::showToast(const Value& data, const web::JavascriptBridge::ResponseCallback& respond)
{
    respond(kHandlerAcknowledgement);
    std::string message = data.is_object() && data.contains("msg") ? support::textOf(data["msg"]) : "";
    auto alert = ui::AlertController::make("提示", message);
    alert->addAction({ "确定", ui::AlertActionStyle::Cancel, nullptr });
    page().presentViewController(alert, true);
}

void WebPageFrame::getLoginInfo(const web::JavascriptBridge::ResponseCallback& respond)
{
    respond(support::loginInfo());
}

void WebPageFrame::shareAction(const Value& data, bool listMissingApps)
{
    StoreShare::shareAction(data, listMissingApps, m_page);
}

void WebPageFrame::bindingWithData(const Value& data)
{
    if (!data.is_object())
        return;
    std::int64_t type
        = data.contains("type") ? foundation::checkedInteger<std::int64_t>(data["type"]).value_or(-1) : 0;
    if (data.contains("type") && data["type"].is_string())
        type = std::atoll(data["type"].get<std::string>().c_str());
    if (type != 0)
        return;
    std::string path = data.contains("url") ? support::textOf(data["url"]) : "";
    auto alert = ui::AlertController::make("提示", "为保障安全，请先将您的帐号绑定手机");
    alert->addAction({ "取消", ui::AlertActionStyle::Cancel, nullptr });
    std::weak_ptr<ui::ViewController> weakPage = m_page;
    alert->addAction({ "去绑定", ui::AlertActionStyle::Default, [this, weakPage, path] {
                          auto keep = weakPage.lock();
                          if (keep && !path.empty())
                              gotoBindPhoneVCtrlWithURL(path);
                      } });
    page().presentViewController(alert, true);
}

void WebPageFrame::gotoBindPhoneVCtrlWithURL(const std::string& url)
{
    const auto path = support::servicePagePath(url);
    if (!path) {
        foundation::Log::info("store page: binding path refused");
        return;
    }
    m_bindingURLString = *path;
    auto& navigation = StoreNavigation::shared();
    auto shown = m_page.lock();
    if (!navigation.bindPhone || !shown) {
        foundation::Log::info("store page: no phone binding screen");
        return;
    }
    // The page is the screen's delegate, held weakly: a reply after the page
    // went keeps the phone (the screen does) and loads nothing.
    std::shared_ptr<QENUserCenterProtocol> delegate(shown, static_cast<QENUserCenterProtocol*>(this));
    if (auto screen = navigation.bindPhone(*shown, delegate))
        m_bondViewController = std::move(screen);
}

void WebPageFrame::bondSucceedWithResult(const std::string& phone)
{
    if (phone.empty())
        return;
    if (auto user = DUVOApplication::sharedApplication().user())
        user->phone = phone;
    QENUserInfo::sharedInstance().phone = phone;
    DUVOApplication::sharedApplication().persistentUser();
    // The screen presented last, whichever binding answered, and only while
    // it is up: one the user closed before the reply has nothing to close.
    if (m_bondViewController) {
        auto stack = m_bondViewController->parentViewController();
        if (!stack)
            stack = m_bondViewController;
        if (auto presenting = stack->presentingViewController();
            presenting && presenting->presentedViewController() == stack)
            presenting->dismissViewController(true);
    }
    if (m_bookWebView && !m_bindingURLString.empty())
        m_bookWebView->loadRequest(loadWebURL(m_bindingURLString));
}

void WebPageFrame::updateCurrency(const Value& data)
{
    auto user = DUVOApplication::sharedApplication().user();
    if (!user || !data.is_object())
        return;
    if (data.contains("checkin") && foundation::checkedInteger<std::int64_t>(data["checkin"]) == 1)
        user->checkin = 1;
    // A message without a balance leaves the stored one as it was; so does a
    // balance that is no whole number in range, or a negative one.
    if (auto currency = foundation::exactAmountForKey(data, "currency")) {
        (void)UserBalance::take(m_balanceAsked, *currency);
        // The page's next balance answers what it asks after this one.
        m_balanceAsked = UserBalance::ask();
    }
    DUVOApplication::sharedApplication().persistentUser();
}

void WebPageFrame::presentLogin(
    int style, const std::shared_ptr<ui::NavigationController>& navigation, std::function<void()> done)
{
    DUVOApplication::sharedApplication().setSelectLoginStyle(style);
    auto handle = [done](bool success) {
        if (success && done)
            done();
    };
    auto& action = LoginModuleAction::sharedAction();
    auto base = page().shared_from_this();
    if (style == 0 && navigation) {
        action.loginOrRegisterWithBaseNavigationController(navigation, base, true, handle);
        return;
    }
    std::shared_ptr<ui::ViewController> root;
    if (auto window = ui::Application::shared().keyWindow())
        root = window->rootViewController();
    action.loginOrRegisterWithBaseViewController(root ? root : base, true, true, handle);
}

void WebPageFrame::releaseWebPage()
{
    if (m_bookWebView)
        m_bookWebView->cleanForDealloc();
    m_bookWebView.reset();
    clearBridge();
    m_HUD.reset();
    m_bookId.clear();
    m_urlId.clear();
}
