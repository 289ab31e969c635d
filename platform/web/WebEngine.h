// WebEngine is what a WebView drives: the real WebKitGTK engine, or the fake
// that unit tests script. The engine reports to its client on the main thread.
#pragma once

#include "platform/ui/KeyEvent.h"
#include "platform/web/WebTypes.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace web {

class WebEngine {
public:
    class Client {
    public:
        virtual ~Client() = default;
        // Answers whether the navigation may go ahead.
        virtual bool engineDecideNavigation(const NavigationAction& action) = 0;
        virtual void engineDidStartLoad() = 0;
        virtual void engineDidFinishLoad() = 0;
        virtual void engineDidFailLoad(const WebError& error) = 0;
        virtual void engineTitleChanged(const std::string& title) = 0;
        virtual void engineProgressChanged(double progress) = 0;
        // The engine drew the page anew: its picture changed.
        virtual void enginePictureChanged() = 0;
    };

    // Called with the answer's JSON, or nothing when the handler gives none.
    using Reply = std::function<void(std::optional<std::string> json)>;
    // A page message: its JSON text and the one-shot reply.
    using MessageHandler = std::function<void(const std::string& json, Reply reply)>;
    // The result's JSON ("null" for undefined), or an error text.
    using ScriptResult = std::function<void(std::optional<std::string> json, std::string error)>;

    enum class ScriptWorld { Page, Isolated };

    virtual ~WebEngine() = default;
    void setClient(Client* client) { m_client = client; }

    virtual void loadRequest(const WebRequest& request) = 0;
    // In the history the HTML string takes the place of the page shown.
    virtual void loadHTMLString(const std::string& html, const std::string& baseURL) = 0;
    // An HTML page of the app's own, shown as a new page of the history after
    // the one shown, so going back returns to that page as it was. Its
    // address is `url`, of the scheme `kAppPageScheme`.
    virtual void loadAppPage(const std::string& html, const std::string& url) = 0;
    // The address loads in the place of the page shown in the history (the
    // page shown stays when the load fails).
    virtual void loadURLInPlace(const std::string& url) = 0;
    virtual void reload() = 0;
    virtual void stopLoading() = 0;
    virtual bool canGoBack() const = 0;
    virtual void goBack() = 0;
    virtual bool isLoading() const = 0;
    // Scrolls the page shown to the offset, in page points.
    virtual void scrollContentTo(double x, double y) = 0;
    virtual std::string url() const = 0;
    virtual std::string title() const = 0;
    virtual double estimatedProgress() const = 0;
    // The main document is known to have finished loading (its ready state
    // is "complete") without asking the page: from a main-frame load's finish
    // until the next load starts. An engine that cannot tell says no.
    virtual bool documentComplete() const { return false; }
    // The app asked for a page, or a main-frame load started, and the picture
    // does not show its page's content yet (nor has the load failed, nor its
    // page turned out to have none, nor the ask started no load); fakes that
    // draw nothing never wait.
    virtual bool awaitsFirstPaint() const { return false; }
    // The page of the last main-frame load has drawn content of its own
    // (text, a picture), not only its background, and the picture shows it;
    // fakes never draw.
    virtual bool drewContent() const { return false; }

    virtual void evaluateJavaScript(const std::string& script, ScriptResult done) = 0;

    // The engine's own user agent, and the one this view sends ("" for the engine's).
    virtual std::string defaultUserAgent() const = 0;
    virtual void setCustomUserAgent(const std::string& userAgent) = 0;

    // A script run at document start in the top frame only, in the page's
    // world or in the isolated world where message handlers live.
    virtual void addUserScript(const std::string& source, ScriptWorld world) = 0;
    virtual void removeAllUserScripts() = 0;
    // `name` becomes reachable from the isolated world only.
    virtual void setMessageHandler(const std::string& name, MessageHandler handler) = 0;

    // The page's size in points.
    virtual void setSize(int width, int height) = 0;
    // What the engine last drew of the page, kept up to date as it draws
    // (owned by the engine; valid until the engine next runs), in pixels at
    // `density` per point; no surface before its first drawing.
    struct Picture {
        cairo_surface_t* surface = nullptr;
        double density = 1;
    };
    virtual Picture picture() const = 0;

    // Input at page points (the view's bounds coordinates): the primary
    // button, a scroll of the content under the point by points, keys.
    enum class PointerAction { Move, Press, Release };
    // A finger went down on the page; a tap's click follows at its lift-off.
    // The real engine looks under it for a link, whose tap may start a load.
    virtual void touchDown(double x, double y) { (void)x, (void)y; }
    virtual void sendPointer(PointerAction action, double x, double y) = 0;
    virtual void sendScroll(double x, double y, double dx, double dy) = 0;
    // A step of a finger dragging the content under the point; a scroll unless
    // the engine has a surer way to move the content.
    virtual void sendDrag(double x, double y, double dx, double dy) { sendScroll(x, y, dx, dy); }
    virtual void sendKey(const ui::KeyEvent& key) = 0;
    // Whether the page has the keyboard focus (caret, typing, input method).
    virtual void setFocused(bool focused) = 0;

protected:
    Client* client() const { return m_client; }

private:
    Client* m_client = nullptr;
};

using WebEngineFactory = std::function<std::unique_ptr<WebEngine>()>;

// Whether a real engine's page runs in the web process of its home's other
// pages, or in one of its own that no other page joins (a page of another
// party, such as a login page, apart from the store's plain-HTTP pages).
enum class WebProcess { Shared, Own };

} // namespace web
