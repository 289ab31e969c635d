// WebPageFrame is what the two web page bases share: the page's web view and
// bridge, the progress bar and its estimate, the navigation rules, the local
// failure page, the login-info, toast, share and phone-binding handlers and
// the shelf indicator. A base is a view controller that also derives from
// this and hands itself over with `attach`.
#pragma once

#include "account/QENUserCenterProtocol.h"
#include "account/UserBalance.h"
#include "platform/foundation/Observation.h"
#include "platform/foundation/Value.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewController.h"
#include "platform/web/JavascriptBridge.h"
#include "storepages/RCBookWebView.h"
#include "storepages/StorePageSupport.h"

#include <functional>
#include <memory>
#include <string>

class WebPageFrame : public web::WebViewDelegate, public RCBookWebViewDelegate, public QENUserCenterProtocol {
public:
    using Handler = web::JavascriptBridge::Handler;
    // Two acknowledgement texts the pages get back.
    static constexpr const char* kDefaultAcknowledgement = "response from app: no handler";
    static constexpr const char* kHandlerAcknowledgement = "response from app: done";

    virtual ~WebPageFrame() = default;

    std::shared_ptr<RCBookWebView> bookWebView() const { return m_bookWebView; }
    std::shared_ptr<web::JavascriptBridge> bridge() const { return m_bridge; }
    std::shared_ptr<ui::ProgressHUD> HUD() const { return m_HUD; }
    const std::string& urlId() const { return m_urlId; }
    const std::string& bookId() const { return m_bookId; }
    const std::string& bindingURLString() const { return m_bindingURLString; }
    // The phone binding screen the page presented last, kept after it closes.
    std::shared_ptr<ui::ViewController> bondViewController() const { return m_bondViewController; }
    float progress() const { return m_progress.progress(); }
    std::function<void(float)> progressBlock;
    std::shared_ptr<ui::View> progressView() const { return m_progressView; }
    const std::string& currentURL() const { return m_currentURL; }

    // The page address with the user's parameter (path as a page sends it).
    web::WebRequest loadWebURL(const std::string& path) const { return StorePageSupport::loadWebURL(path); }
    // Creates the bridge over the web view and registers the page's table.
    virtual void registerHandler() = 0;

    // Progress (the bar follows every accepted value).
    void startProgress() { m_progress.startProgress(); }
    void incrementProgress() { m_progress.incrementProgress(); }
    void completeProgress() { m_progress.completeProgress(); }
    void setProgress(float value) { m_progress.setProgress(value); }
    void reset() { m_progress.reset(); }
    unsigned loadingCount() const { return m_progress.loadingCount(); }
    bool interactive() const { return m_progress.interactive(); }

    // web::WebViewDelegate
    bool webViewShouldStartLoad(web::WebView& webView, const web::NavigationAction& action) override;
    void webViewDidStartLoad(web::WebView& webView) override;
    void webViewDidFinishLoad(web::WebView& webView) override;
    void webViewDidFailLoad(web::WebView& webView, const web::WebError& error) override;

    // QENUserCenterProtocol: a binding of any screen the page presented
    // succeeded; the screen presented last closes and the last binding
    // address loads.
    void bondSucceedWithResult(const std::string& phone) override;
    bool respondsToBondSucceed() const override { return true; }

protected:
    // The controller this frame belongs to.
    virtual ui::ViewController& page() = 0;
    // After the style scripts of a finished load, before the count.
    virtual void pageDidFinishLoad() { }

    void attach(ui::ViewController& controller);
    // A new web view over the page's bounds, with both delegates set, added to the view.
    void makeWebView();
    // Keeps the web view over the page's bounds as the page's view is laid out
    // (under the navigation bar, above the tab bar); the bases call it from
    // their viewDidLayoutSubviews.
    void layoutWebView();
    void setBookWebView(std::shared_ptr<RCBookWebView> view) { m_bookWebView = std::move(view); }
    void makeProgressView();
    void showProgressView();
    void hideProgressView();
    // A bridge over the current web view with the default handler.
    std::shared_ptr<web::JavascriptBridge> makeBridge();
    void clearBridge() { m_bridge.reset(); }
    // What a page that leaves for good lets go of: the web view (its loads
    // and scripts end), the bridge, the indicator and the page's ids.
    void releaseWebPage();

    // Handlers both bases register.
    void showToast(const foundation::Value& data, const web::JavascriptBridge::ResponseCallback& respond);
    void getLoginInfo(const web::JavascriptBridge::ResponseCallback& respond);
    void shareAction(const foundation::Value& data, bool listMissingApps);
    void bindingWithData(const foundation::Value& data);
    void gotoBindPhoneVCtrlWithURL(const std::string& path);
    void updateCurrency(const foundation::Value& data);

    // The login screen over this page (style 1: presented over the window's
    // root; 0: pushed onto `navigation`); `done` runs after a successful login.
    void presentLogin(
        int style, const std::shared_ptr<ui::NavigationController>& navigation, std::function<void()> done);

    // Runs the style scripts, reads the ready state and completes as the page allows.
    void finishLoadSteps(bool styleScripts);

    std::string m_urlId;
    std::string m_bookId;
    std::string m_bindingURLString;
    std::shared_ptr<ui::ViewController> m_bondViewController;
    std::shared_ptr<ui::ProgressHUD> m_HUD;

private:
    void readyStateSteps();
    // What the page's ready state means for the progress (the web view is set).
    void readyStateIs(const std::string& readyState);

    std::shared_ptr<RCBookWebView> m_bookWebView;
    std::shared_ptr<web::JavascriptBridge> m_bridge;
    std::shared_ptr<ui::View> m_progressView;
    StorePageSupport::Progress m_progress;
    std::string m_currentURL;
    std::weak_ptr<ui::ViewController> m_page;
    // What a balance the page sends answers: the page's last load or its
    // last balance, whichever came later.
    UserBalance::Asked m_balanceAsked;
};
