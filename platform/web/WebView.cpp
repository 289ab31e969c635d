#include "platform/web/WebView.h"

#include "platform/host/GtkHost.h"
#include "platform/ui/Application.h"
#include "platform/web/WebKitEngine.h"

#include <cairo.h>
#include <cmath>
#include <glib.h>

namespace web {

namespace {

    WebEngineFactory& engineFactory()
    {
        static WebEngineFactory factory;
        return factory;
    }

} // namespace

std::unique_ptr<WebEngine> WebView::makeEngine()
{
    auto& factory = engineFactory();
    return factory ? factory() : std::make_unique<WebKitEngine>();
}

std::shared_ptr<WebView> WebView::make(const ui::Rect& frame) { return make(frame, makeEngine()); }

std::shared_ptr<WebView> WebView::make(const ui::Rect& frame, std::unique_ptr<WebEngine> engine)
{
    auto view = std::make_shared<WebView>(std::move(engine));
    view->setFrame(frame);
    view->layoutSubviews();
    return view;
}

void WebView::setEngineFactory(WebEngineFactory factory) { engineFactory() = std::move(factory); }

WebView::WebView(std::unique_ptr<WebEngine> engine)
    : m_engine(std::move(engine))
{
    m_engine->setClient(this);
    setBackgroundColor(ui::Color::white(1));
}

WebView::~WebView()
{
    m_engine->setClient(nullptr);
    if (void* widget = m_engine->nativeWidget())
        host::GtkHost::forgetNativeChild(static_cast<GtkWidget*>(widget));
}

namespace {

    bool isFileURL(const std::string& url)
    {
        return url.size() >= 5 && g_ascii_strncasecmp(url.c_str(), "file:", 5) == 0;
    }

} // namespace

void WebView::loadRequest(const WebRequest& request)
{
    m_appFileURL = isFileURL(request.url) ? request.url : std::string();
    m_engine->loadRequest(request);
}
void WebView::loadHTMLString(const std::string& html, const std::string& baseURL)
{
    m_engine->loadHTMLString(html, baseURL);
}
void WebView::reload() { m_engine->reload(); }
void WebView::stopLoading() { m_engine->stopLoading(); }
bool WebView::canGoBack() const { return m_engine->canGoBack(); }
void WebView::goBack() { m_engine->goBack(); }
bool WebView::isLoading() const { return m_engine->isLoading(); }
std::string WebView::url() const { return m_engine->url(); }
std::string WebView::title() const { return m_engine->title(); }
double WebView::estimatedProgress() const { return m_engine->estimatedProgress(); }

void WebView::evaluateJavaScript(const std::string& script, ScriptResult done)
{
    auto weak = weakOf(*this);
    m_engine->evaluateJavaScript(script, [weak, done = std::move(done)](auto json, std::string error) {
        if (auto self = weak.lock())
            self->requestSnapshot(); // a script may change what the page shows
        if (done)
            done(std::move(json), std::move(error));
    });
}

std::string WebView::defaultUserAgent() const { return m_engine->defaultUserAgent(); }

void WebView::setCustomUserAgent(const std::string& userAgent)
{
    m_customUserAgent = userAgent;
    m_engine->setCustomUserAgent(userAgent);
}

void WebView::addUserScript(const std::string& source, WebEngine::ScriptWorld world)
{
    m_engine->addUserScript(source, world);
}

void WebView::removeAllUserScripts() { m_engine->removeAllUserScripts(); }

void WebView::setMessageHandler(const std::string& name, WebEngine::MessageHandler handler)
{
    m_engine->setMessageHandler(name, std::move(handler));
}

bool WebView::isSnapshotPending() const { return m_engine->isSnapshotPending(); }
void WebView::requestSnapshot() { m_engine->requestSnapshot(); }

void WebView::layoutSubviews()
{
    int width = std::max(1, static_cast<int>(std::lround(bounds().width())));
    int height = std::max(1, static_cast<int>(std::lround(bounds().height())));
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    m_engine->setSize(width, height);
}

void WebView::draw(cairo_t* cr, const ui::Rect& rect)
{
    (void)rect;
    ui::Rect b = bounds();
    // In a window the engine's own widget shows the page at this place.
    if (void* widget = m_engine->nativeWidget()) {
        if (host::GtkHost::placeNativeChild(static_cast<GtkWidget*>(widget), cr, b.width(), b.height()))
            return;
    }
    cairo_surface_t* picture = m_engine->snapshot();
    if (!picture)
        return;
    int pw = cairo_image_surface_get_width(picture);
    int ph = cairo_image_surface_get_height(picture);
    if (pw <= 0 || ph <= 0)
        return;
    cairo_save(cr);
    cairo_rectangle(cr, b.x(), b.y(), b.width(), b.height());
    cairo_clip(cr);
    cairo_translate(cr, b.x(), b.y());
    // The picture is of the page at the view's size, in the engine's pixels.
    cairo_scale(cr, b.width() / pw, b.height() / ph);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

bool WebView::engineDecideNavigation(const NavigationAction& action)
{
    if (isFileURL(action.url)) {
        bool own = !m_appFileURL.empty() && action.url == m_appFileURL;
        m_appFileURL.clear();
        if (!own)
            return false;
    }
    auto keep = weakOf(*this).lock();
    if (auto d = delegate())
        return d->webViewShouldStartLoad(*this, action);
    return true;
}

void WebView::engineDidStartLoad()
{
    auto keep = weakOf(*this).lock();
    if (auto d = delegate())
        d->webViewDidStartLoad(*this);
}

void WebView::engineDidFinishLoad()
{
    auto keep = weakOf(*this).lock();
    if (auto d = delegate())
        d->webViewDidFinishLoad(*this);
}

void WebView::engineDidFailLoad(const WebError& error)
{
    auto keep = weakOf(*this).lock();
    if (auto d = delegate())
        d->webViewDidFailLoad(*this, error);
}

void WebView::engineTitleChanged(const std::string& title)
{
    auto keep = weakOf(*this).lock();
    titleDidChange(title);
}

void WebView::titleDidChange(const std::string& title)
{
    if (auto d = delegate())
        d->webViewTitleChanged(*this, title);
}

void WebView::engineProgressChanged(double progress)
{
    auto keep = weakOf(*this).lock();
    if (auto d = delegate())
        d->webViewProgressChanged(*this, progress);
}

void WebView::engineSnapshotChanged() { setNeedsDisplay(); }

} // namespace web
