/*
 * Prepares the web view for service pages: bridge origins, background pattern and user agent are
 * set in the constructor, before the caller can load anything. Title changes are passed on to the
 * book delegate while it is alive.
 */
#include "storepages/RCBookWebView.h"

#include "bookdata/BookServiceSettings.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Image.h"
#include "platform/web/JavascriptBridge.h"
#include "shell/BuildNumber.h"

std::shared_ptr<RCBookWebView> RCBookWebView::make(const ui::Rect& frame)
{
    auto view = std::make_shared<RCBookWebView>(WebView::makeEngine());
    view->setFrame(frame);
    view->layoutSubviews();
    return view;
}

RCBookWebView::RCBookWebView(std::unique_ptr<web::WebEngine> engine)
    : WebView(std::move(engine))
{
    // The store's and the account's pages come from the book service's origin:
    // they get the bridge unless the setting names other origins.
    web::JavascriptBridge::setDefaultOrigins([] { return BookServiceSettings::baseURL(); });
    if (auto tile = ui::Image::named("multiWin_bg"))
        setBackgroundColor(ui::Color::withPattern(tile));
    switchUA();
}

void RCBookWebView::switchUA()
{
    auto& defaults = foundation::UserDefaults::standard();
    auto stored = defaults.stringForKey(kUserAgentDefault);
    // A stored agent wins; the engine is asked when none is stored.
    if (!stored) {
        std::string probed = defaultUserAgent();
        if (!probed.empty()) {
            defaults.setString(kUserAgentDefault, probed);
            stored = probed;
        }
    }
    // An empty probe is not stored, so the next call asks again.
    if (!stored)
        return;
    std::string build = BuildNumber::current();
    // With build 120 the agent ends in " ioskavoreader webviewversion/120".
    setCustomUserAgent(*stored + kUserAgentFormat + build);
}

void RCBookWebView::cleanForDealloc()
{
    // Both delegates go first, so loading the empty page is not reported to them.
    setDelegate({});
    m_bookDelegate.reset();
    loadHTMLString("", "");
    stopLoading();
    removeFromSuperview();
}

void RCBookWebView::titleDidChange(const std::string& title)
{
    if (auto d = bookDelegate())
        d->bookWebViewDidReceiveMainFrameTitle(*this, title);
}
