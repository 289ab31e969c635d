// WebKitEngine runs a WebKitGTK 4.1 web view for a WebView. The widget lives
// in an offscreen window for good, laid out at the view's size in points and
// drawn at the screen's density; the picture is that window's own surface,
// which the engine keeps up to date as the page draws (each damage tells the
// view to repaint), so nothing is copied per frame. Input goes to the page
// through WebKitInput, the loading sign's wait through WebKitFirstPaint and
// WebKitLinkTaps.
// Message handlers are registered in an isolated script world, so only
// scripts the app injects can reach them.
#pragma once

#include "platform/web/WebEngine.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitSettings WebKitSettings;
typedef struct _GCancellable GCancellable;

namespace web {

class WebKitAppPages;
class WebKitFirstPaint;
class WebKitInput;
class WebKitLinkTaps;

class WebKitEngine : public WebEngine {
public:
    // The isolated script world of the app's own scripts.
    static constexpr const char* kIsolatedWorld = "reader-app";

    // Adds a document-start script of the top frame to the isolated world.
    static void addIsolatedScript(WebKitUserContentManager* content, const char* source);

    // Whether GTK could start (a display is needed, Xvfb will do).
    static bool isAvailable();

    explicit WebKitEngine(WebProcess process = WebProcess::Shared);
    ~WebKitEngine() override;

    void loadRequest(const WebRequest& request) override;
    void loadHTMLString(const std::string& html, const std::string& baseURL) override;
    void loadAppPage(const std::string& html, const std::string& url) override;
    void loadURLInPlace(const std::string& url) override;
    void reload() override;
    void stopLoading() override;
    bool canGoBack() const override;
    void goBack() override;
    bool isLoading() const override;
    void scrollContentTo(double x, double y) override;
    std::string url() const override;
    std::string title() const override;
    double estimatedProgress() const override;
    bool documentComplete() const override { return m_documentComplete; }
    bool awaitsFirstPaint() const override;
    bool drewContent() const override;
    void evaluateJavaScript(const std::string& script, ScriptResult done) override;
    std::string defaultUserAgent() const override;
    void setCustomUserAgent(const std::string& userAgent) override;
    void addUserScript(const std::string& source, ScriptWorld world) override;
    void removeAllUserScripts() override;
    void setMessageHandler(const std::string& name, MessageHandler handler) override;
    void setSize(int width, int height) override;
    Picture picture() const override;
    void touchDown(double x, double y) override;
    void sendPointer(PointerAction action, double x, double y) override;
    void sendScroll(double x, double y, double dx, double dy) override;
    void sendDrag(double x, double y, double dx, double dy) override;
    void sendKey(const ui::KeyEvent& key) override;
    void setFocused(bool focused) override;

private:
    struct Signals;
    void appStartsNavigation();
    // Runs what the app asked of the engine: at once, or, while the app
    // decides a navigation, once the engine has its answer.
    void whenAnswered(std::function<void()> ask);
    void runAnswered();
    void fitSize();

    GtkWidget* m_offscreen = nullptr;
    GtkWidget* m_widget = nullptr;
    WebKitWebView* m_view = nullptr;
    WebKitUserContentManager* m_content = nullptr;
    WebKitSettings* m_settings = nullptr;
    GCancellable* m_cancellable = nullptr;
    std::shared_ptr<bool> m_alive;
    std::map<std::string, MessageHandler> m_handlers;
    std::unique_ptr<WebKitAppPages> m_appPages;
    std::unique_ptr<WebKitFirstPaint> m_firstPaint;
    std::unique_ptr<WebKitLinkTaps> m_linkTaps;
    std::unique_ptr<WebKitInput> m_input;
    bool m_drawn = false; // the offscreen window has drawn the page at least once
    // What the engine knows of the main frame, to tell its navigations apart.
    bool m_appNavigation = false;
    bool m_provisional = false;
    bool m_committed = false;
    bool m_failedThisLoad = false;
    bool m_documentComplete = false; // the last main-frame load finished, none started since
    // A navigation's decision is under way (the app decides it), and what
    // the app asked meanwhile, in order.
    bool m_deciding = false;
    std::vector<std::function<void()>> m_asked;
    int m_width = 375;
    int m_height = 667;
    // The widget's size in pixels and the page's zoom: the density it is drawn at.
    int m_pixelWidth = 0;
    int m_pixelHeight = 0;
    double m_density = 0;
};

} // namespace web
