// WebView shows a web page inside the view tree. It drives a WebEngine: the
// real WebKitGTK engine by default (drawing offscreen, its picture painted by
// this view like any other content, so the page follows the view's frame,
// clipping, alpha and stacking in every host), or a fake for unit tests
// (setEngineFactory). Touches, wheel scrolls and keys reach the page at the
// right page points: a tap clicks, a drag scrolls the content under it, and
// keys go to the page while it is the first responder (a tap makes it so).
// Main thread only. Requests to open new windows are refused, and so are
// navigations to file: addresses other than one the app loads itself.
#pragma once

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/View.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebTypes.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace web {

class WebView;

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    // Main-frame and sub-frame navigations; answering false refuses them.
    virtual bool webViewShouldStartLoad(WebView& webView, const NavigationAction& action)
    {
        (void)webView, (void)action;
        return true;
    }
    virtual void webViewDidStartLoad(WebView& webView) { (void)webView; }
    virtual void webViewDidFinishLoad(WebView& webView) { (void)webView; }
    virtual void webViewDidFailLoad(WebView& webView, const WebError& error) { (void)webView, (void)error; }
    virtual void webViewTitleChanged(WebView& webView, const std::string& title)
    {
        (void)webView, (void)title;
    }
    virtual void webViewProgressChanged(WebView& webView, double progress) { (void)webView, (void)progress; }
};

class WebView : public ui::View, private WebEngine::Client {
public:
    using ScriptResult = WebEngine::ScriptResult;

    // A web view on the current engine factory's engine (WebKitGTK unless set).
    static std::shared_ptr<WebView> make(const ui::Rect& frame = {});
    static std::shared_ptr<WebView> make(const ui::Rect& frame, std::unique_ptr<WebEngine> engine);
    // One whose page runs in a web process no other page shares (a test's
    // factory is used as for any view: fakes have no process).
    static std::shared_ptr<WebView> make(const ui::Rect& frame, WebProcess process);
    // Engines for views made from now on; nullptr restores WebKitGTK.
    static void setEngineFactory(WebEngineFactory factory);
    // An engine from the current factory, for subclasses' own makers.
    static std::unique_ptr<WebEngine> makeEngine(WebProcess process = WebProcess::Shared);

    explicit WebView(std::unique_ptr<WebEngine> engine);
    ~WebView() override;

    void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<WebViewDelegate> delegate() const { return m_delegate.lock(); }

    void loadRequest(const WebRequest& request);
    void loadURL(const std::string& url) { loadRequest(WebRequest { url, {} }); }
    // The HTML string takes the place of the page shown in the history.
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    // An HTML page of the app's own as a new page of the history after the
    // one shown, so going back returns to that page as it was (the engine
    // keeps it); answers the page's address (of `kAppPageScheme`).
    std::string loadAppPage(const std::string& html);
    // The address in the place of the page shown in the history: going back
    // never shows that page again (it stays when the load fails).
    void loadURLInPlace(const std::string& url);
    void reload();
    void stopLoading();
    bool canGoBack() const;
    void goBack();
    bool isLoading() const;
    // Scrolls the page shown to the offset, in page points.
    void scrollContentTo(double x, double y) { m_engine->scrollContentTo(x, y); }
    // The main frame's address and title, and the engine's load progress (0 to 1).
    std::string url() const;
    std::string title() const;
    double estimatedProgress() const;
    // The main document finished loading, as the engine knows without asking the page.
    bool documentComplete() const;

    // Runs the script in the page; `done` (optional) gets the result's JSON
    // or an error text, later on the main thread.
    void evaluateJavaScript(const std::string& script, ScriptResult done = nullptr);

    // The engine's own user agent; the one this view sends ("" for the engine's).
    std::string defaultUserAgent() const;
    void setCustomUserAgent(const std::string& userAgent);
    const std::string& customUserAgent() const { return m_customUserAgent; }

    // Bridge plumbing: document-start scripts of the top frame, and message
    // handlers reachable only from the isolated world.
    void addUserScript(const std::string& source, WebEngine::ScriptWorld world);
    void removeAllUserScripts();
    void setMessageHandler(const std::string& name, WebEngine::MessageHandler handler);

    // Whether the engine has drawn the page since this view was made.
    bool hasPicture() const { return m_engine->picture().surface != nullptr; }
    // The page of the last load has drawn content of its own (text, a
    // picture), not only its background, and the view's picture shows it.
    bool hasDrawnContent() const { return m_engine->drewContent(); }
    // The loading sign over the page: a spinner on a dark square in the
    // middle, shown from the app's ask for a page (or a tap on a link, or
    // the start of a load the page makes) until the view's picture shows
    // the content of the page it loads, a few frames after the page told of
    // its content at the latest (or the load fails, or the loaded page has
    // no content to draw, or the tap started no load).
    bool showsLoadingSign() const { return m_loadingSign && !m_loadingSign->isHidden(); }
    std::shared_ptr<ui::View> loadingSign() const { return m_loadingSign; }

    WebEngine& engine() { return *m_engine; }

    void layoutSubviews() override;
    void draw(cairo_t* cr, const ui::Rect& rect) override;
    // The engine redraws its picture in place before it says so.
    bool drawsLivePicture() const override { return true; }

    // A finger that moves less than this far taps; farther, it scrolls the page.
    static constexpr double kDragDistance = 10;
    // The side of the loading sign's square, in points.
    static constexpr double kLoadingSignSide = 76;
    void touchesBegan(const ui::Touches& touches) override;
    void touchesMoved(const ui::Touches& touches) override;
    void touchesEnded(const ui::Touches& touches) override;
    void touchesCancelled(const ui::Touches& touches) override;
    bool scrollWheel(ui::Point point, double dx, double dy) override;
    bool canBecomeFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool handleKey(const ui::KeyEvent& key) override;
    void didMoveToWindow() override;

protected:
    // The main frame's title changed; tells the delegate.
    virtual void titleDidChange(const std::string& title);

private:
    bool engineDecideNavigation(const NavigationAction& action) override;
    void engineDidStartLoad() override;
    void engineDidFinishLoad() override;
    void engineDidFailLoad(const WebError& error) override;
    void engineTitleChanged(const std::string& title) override;
    void engineProgressChanged(double progress) override;
    void enginePictureChanged() override;
    void updateFocus();
    void updateLoadingSign();

    std::unique_ptr<WebEngine> m_engine;
    std::weak_ptr<WebViewDelegate> m_delegate;
    std::string m_customUserAgent;
    std::string m_appFileURL; // the one file: address the app asked for
    std::string m_appPageURL; // the app page it asked for last
    int m_width = 0;
    int m_height = 0;
    // The finger on the page: where it went down, where it was last, whether it scrolls.
    ui::Point m_touchStart;
    ui::Point m_touchLast;
    bool m_touching = false;
    bool m_dragging = false;
    bool m_focused = false;
    std::shared_ptr<ui::View> m_loadingSign;
    std::shared_ptr<ui::ActivityIndicator> m_spinner;
};

} // namespace web
