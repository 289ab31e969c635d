#include "platform/web/JavascriptBridge.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"

#include <atomic>
#include <sstream>

namespace web {

namespace {

    std::atomic<bool> g_logging { false };

    std::function<std::string()>& defaultOrigins()
    {
        static std::function<std::string()> origins;
        return origins;
    }

    void log(const std::string& text)
    {
        if (g_logging)
            foundation::Log::info("bridge: " + text);
    }

    // Runs in the isolated world of an allowed top frame: forwards the page's
    // messages to the app and hands answers back as events. Both pass as the
    // page's JSON text: the app parses and checks the message and writes the
    // answer's event text, so neither is parsed and built again here.
    std::string relayScript(const std::string& originsJSON)
    {
        return "(function(){var allowed=" + originsJSON
            + ";if(window.top!==window||allowed.indexOf(location.origin)<0)return;"
              "document.addEventListener('appbridge:send',function(e){"
              "if(typeof e.detail!=='string')return;"
              "window.webkit.messageHandlers."
            + std::string(JavascriptBridge::kChannel)
            + ".postMessage(e.detail).then(function(a){"
              "if(typeof a!=='string')return;"
              "document.dispatchEvent(new CustomEvent('appbridge:answer',{detail:a}));"
              "},function(){});});})();";
    }

    // The page's API, in the page's own world of an allowed top frame.
    std::string pageScript(const std::string& originsJSON)
    {
        return "(function(){var allowed=" + originsJSON
            + ";if(window.top!==window||allowed.indexOf(location.origin)<0||window.appBridge)return;"
              "var callbacks={},next=1;"
              "document.addEventListener('appbridge:answer',function(e){var m;try{m=JSON.parse(e.detail);}"
              "catch(x){return;}var cb=callbacks[m.id];if(!cb)return;delete callbacks[m.id];cb(m.answer);});"
              "function post(h,data,cb){var m={handler:h,data:(data===undefined?null:data)};"
              "if(typeof cb==='function'){m.id=next++;callbacks[m.id]=cb;}"
              "document.dispatchEvent(new CustomEvent('appbridge:send',{detail:JSON.stringify(m)}));}"
              "Object.defineProperty(window,'appBridge',{value:Object.freeze({"
              "callHandler:function(name,data,cb){post(String(name),data,cb);},"
              "send:function(data,cb){post(null,data,cb);}})});})();";
    }

} // namespace

void JavascriptBridge::enableLogging(bool enabled) { g_logging = enabled; }

void JavascriptBridge::setDefaultOrigins(std::function<std::string()> origins)
{
    defaultOrigins() = std::move(origins);
}

namespace {

    std::vector<std::string> originsInList(const std::string& list)
    {
        std::vector<std::string> origins;
        std::stringstream stream(list);
        std::string item;
        while (std::getline(stream, item, ',')) {
            auto first = item.find_first_not_of(" \t");
            auto last = item.find_last_not_of(" \t");
            if (first == std::string::npos)
                continue;
            std::string origin = originOf(item.substr(first, last - first + 1));
            if (!origin.empty())
                origins.push_back(origin);
        }
        return origins;
    }

    // Every page message checks its origin: the list is read each time (the
    // setting may change), but parsed again only when its text changed.
    const std::vector<std::string>& cachedOrigins(const std::string& list)
    {
        thread_local std::string parsedList; // an empty list holds no origins
        thread_local std::vector<std::string> origins;
        if (list != parsedList) {
            origins = originsInList(list);
            parsedList = list;
        }
        return origins;
    }

    std::string originList()
    {
        std::string fallback = defaultOrigins() ? defaultOrigins()() : std::string();
        return foundation::Settings::shared().string(JavascriptBridge::kOriginsSetting, fallback);
    }

} // namespace

std::vector<std::string> JavascriptBridge::allowedOrigins() { return cachedOrigins(originList()); }

bool JavascriptBridge::isAllowedOrigin(const std::string& url)
{
    std::string origin = originOf(url);
    if (origin.empty())
        return false;
    for (const auto& allowed : cachedOrigins(originList()))
        if (allowed == origin)
            return true;
    return false;
}

std::shared_ptr<JavascriptBridge> JavascriptBridge::bridgeForWebView(
    const std::shared_ptr<WebView>& webView, Handler defaultHandler)
{
    std::shared_ptr<JavascriptBridge> bridge(new JavascriptBridge(webView, std::move(defaultHandler)));
    if (!webView)
        return bridge;
    std::string origins = foundation::Value(allowedOrigins()).dump();
    webView->removeAllUserScripts();
    webView->addUserScript(relayScript(origins), WebEngine::ScriptWorld::Isolated);
    webView->addUserScript(pageScript(origins), WebEngine::ScriptWorld::Page);
    std::weak_ptr<JavascriptBridge> weak = bridge;
    webView->setMessageHandler(kChannel, [weak](const std::string& json, WebEngine::Reply reply) {
        if (auto self = weak.lock())
            self->receive(json, std::move(reply));
        else
            reply(std::nullopt);
    });
    return bridge;
}

JavascriptBridge::JavascriptBridge(const std::shared_ptr<WebView>& webView, Handler defaultHandler)
    : m_webView(webView)
    , m_defaultHandler(std::move(defaultHandler))
{
}

void JavascriptBridge::registerHandler(const std::string& name, Handler handler)
{
    if (handler)
        m_handlers[name] = std::move(handler);
    else
        m_handlers.erase(name);
}

void JavascriptBridge::evaluate(const std::string& script, WebView::ScriptResult done)
{
    if (auto view = m_webView.lock())
        view->evaluateJavaScript(script, std::move(done));
}

void JavascriptBridge::receive(const std::string& json, WebEngine::Reply reply)
{
    auto view = m_webView.lock();
    if (!view) {
        reply(std::nullopt);
        return;
    }
    std::string pageURL = view->url();
    if (!isAllowedOrigin(pageURL)) {
        log("message from " + withoutQuery(pageURL) + " dropped");
        reply(std::nullopt);
        return;
    }
    // The relay posts the page's text as a string (escaped, at most six
    // bytes a byte); an object is taken as the message itself.
    if (json.size() > 6 * kMaxMessageBytes + 2) {
        log("oversized message dropped");
        reply(std::nullopt);
        return;
    }
    foundation::Value outer = foundation::Value::parse(json, nullptr, false);
    const bool relayed = outer.is_string();
    const std::string& text = relayed ? outer.get_ref<const std::string&>() : json;
    if (text.size() > kMaxMessageBytes) {
        log("oversized message dropped");
        reply(std::nullopt);
        return;
    }
    foundation::Value message = relayed ? foundation::Value::parse(text, nullptr, false) : std::move(outer);
    if (!message.is_object()) {
        reply(std::nullopt);
        return;
    }
    foundation::Value data = message.contains("data") ? message["data"] : foundation::Value();
    const Handler* handler = nullptr;
    std::string name;
    if (message.contains("handler") && message["handler"].is_string()) {
        name = message["handler"].get<std::string>();
        auto it = m_handlers.find(name);
        if (it == m_handlers.end()) {
            log("no handler \"" + name + "\"");
            reply(std::nullopt);
            return;
        }
        handler = &it->second;
        log("\"" + name + "\"");
    } else {
        if (!m_defaultHandler) {
            reply(std::nullopt);
            return;
        }
        handler = &m_defaultHandler;
        log("default handler");
    }
    // One answer at most; a handler that never answers leaves the page waiting.
    // A relayed message is answered with the page's event text, and only
    // when the page waits for an answer (its message has a numeric id).
    auto once = std::make_shared<WebEngine::Reply>(std::move(reply));
    foundation::Value id = relayed && message.contains("id") && message["id"].is_number()
        ? message["id"]
        : foundation::Value();
    ResponseCallback respond = [once, relayed, id](const foundation::Value& answer) {
        if (!*once)
            return;
        auto send = std::move(*once);
        *once = nullptr;
        if (!relayed)
            send(answer.dump());
        else if (id.is_null())
            send("null");
        else
            send(foundation::Value(foundation::Value { { "id", id }, { "answer", answer } }.dump()).dump());
    };
    Handler copy = *handler; // a handler may register another over itself
    copy(data, respond);
}

} // namespace web
