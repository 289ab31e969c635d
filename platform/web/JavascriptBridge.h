// JavascriptBridge lets a page call the app by name: a message is a handler
// name (or none, for the default handler) and one JSON value, and gets at
// most one answer. Handlers run on the main thread in the order sent. The
// app calls the page by evaluating script.
//
// Only the top frame of a page on one of the allowed origins (the setting
// "web_bridge_origins", comma-separated; by default what the app installed
// with setDefaultOrigins) can reach the app: the page's API is injected at document start
// only there, the message channel lives in an isolated script world, and a
// message arriving while the view shows another origin is dropped.
//
// Page API: appBridge.callHandler(name, data, callback) and
// appBridge.send(data, callback); the callback is optional and is called
// once with the answer, or never when the handler gives none.
#pragma once

#include "platform/foundation/Value.h"
#include "platform/web/WebView.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace web {

class JavascriptBridge : public std::enable_shared_from_this<JavascriptBridge> {
public:
    static constexpr const char* kChannel = "appBridge";
    static constexpr const char* kOriginsSetting = "web_bridge_origins";
    // Messages larger than this are dropped unread.
    static constexpr std::size_t kMaxMessageBytes = 1 << 20;

    using ResponseCallback = std::function<void(const foundation::Value& answer)>;
    using Handler = std::function<void(const foundation::Value& data, ResponseCallback respond)>;

    // The log names handlers only; URLs lose their query.
    static void enableLogging(bool enabled = true);
    // Installs the page API in the web view (replacing an earlier bridge's).
    static std::shared_ptr<JavascriptBridge> bridgeForWebView(
        const std::shared_ptr<WebView>& webView, Handler defaultHandler);

    // Registering a name again replaces the earlier handler.
    void registerHandler(const std::string& name, Handler handler);
    bool hasHandler(const std::string& name) const { return m_handlers.count(name) > 0; }
    // App to page: runs the script in the page.
    void evaluate(const std::string& script, WebView::ScriptResult done = nullptr);

    std::shared_ptr<WebView> webView() const { return m_webView.lock(); }
    // The origins allowed when the setting names none, asked for at each use
    // (the app installs its own service's address). Main thread.
    static void setDefaultOrigins(std::function<std::string()> origins);
    static std::vector<std::string> allowedOrigins();
    static bool isAllowedOrigin(const std::string& url);

private:
    JavascriptBridge(const std::shared_ptr<WebView>& webView, Handler defaultHandler);
    void receive(const std::string& json, WebEngine::Reply reply);

    std::weak_ptr<WebView> m_webView;
    Handler m_defaultHandler;
    std::map<std::string, Handler> m_handlers;
};

} // namespace web
