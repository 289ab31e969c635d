#include "platform/web/WebView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/CairoScale.h"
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

std::unique_ptr<WebEngine> WebView::makeEngine(WebProcess process)
{
    auto& factory = engineFactory();
    return factory ? factory() : std::make_unique<WebKitEngine>(process);
}

std::shared_ptr<WebView> WebView::make(const ui::Rect& frame) { return make(frame, makeEngine()); }

std::shared_ptr<WebView> WebView::make(const ui::Rect& frame, WebProcess process)
{
    return make(frame, makeEngine(process));
}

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

WebView::~WebView() { m_engine->setClient(nullptr); }

namespace {

    bool isFileURL(const std::string& url)
    {
        return url.size() >= 5 && g_ascii_strncasecmp(url.c_str(), "file:", 5) == 0;
    }

    bool isAppPageURL(const std::string& url)
    {
        const std::string prefix = std::string(kAppPageScheme) + ":";
        return g_ascii_strncasecmp(url.c_str(), prefix.c_str(), prefix.size()) == 0;
    }

} // namespace

// The sign shows from the app's ask on: the engine's report of the load's
// start comes a few frames later, and a new view has nothing to show till then.
void WebView::loadRequest(const WebRequest& request)
{
    m_appFileURL = isFileURL(request.url) ? request.url : std::string();
    m_engine->loadRequest(request);
    updateLoadingSign();
}
void WebView::loadHTMLString(const std::string& html, const std::string& baseURL)
{
    m_engine->loadHTMLString(html, baseURL);
    updateLoadingSign();
}
std::string WebView::loadAppPage(const std::string& html)
{
    static unsigned long long pages = 0;
    const std::string url = std::string(kAppPageScheme) + "://page/" + std::to_string(++pages);
    m_appPageURL = url;
    m_engine->loadAppPage(html, url);
    updateLoadingSign();
    return url;
}
void WebView::loadURLInPlace(const std::string& url)
{
    m_appFileURL = isFileURL(url) ? url : std::string();
    m_engine->loadURLInPlace(url);
    updateLoadingSign();
}

void WebView::reload()
{
    m_engine->reload();
    updateLoadingSign();
}
void WebView::stopLoading() { m_engine->stopLoading(); }
bool WebView::canGoBack() const { return m_engine->canGoBack(); }
void WebView::goBack()
{
    m_engine->goBack();
    updateLoadingSign();
}
bool WebView::isLoading() const { return m_engine->isLoading(); }
std::string WebView::url() const { return m_engine->url(); }
std::string WebView::title() const { return m_engine->title(); }
double WebView::estimatedProgress() const { return m_engine->estimatedProgress(); }
bool WebView::documentComplete() const { return m_engine->documentComplete(); }

void WebView::evaluateJavaScript(const std::string& script, ScriptResult done)
{
    auto weak = weakOf(*this);
    m_engine->evaluateJavaScript(script, [weak, done = std::move(done)](auto json, std::string error) {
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

void WebView::layoutSubviews()
{
    if (m_loadingSign)
        m_loadingSign->setCenter(
            { bounds().x() + bounds().width() / 2, bounds().y() + bounds().height() / 2 });
    int width = std::max(1, static_cast<int>(std::lround(bounds().width())));
    int height = std::max(1, static_cast<int>(std::lround(bounds().height())));
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    m_engine->setSize(width, height);
}

// A page can take seconds to first draw on a busy machine, and until then
// the view shows nothing of it; the sign says a page is on its way.
void WebView::updateLoadingSign()
{
    const bool waiting = m_engine->awaitsFirstPaint();
    if (!waiting && !m_loadingSign)
        return;
    if (!m_loadingSign) {
        m_loadingSign = std::make_shared<ui::View>(ui::Rect { 0, 0, kLoadingSignSide, kLoadingSignSide });
        m_loadingSign->setBackgroundColor(ui::Color::white(0, 0.6));
        m_loadingSign->setCornerRadius(10);
        m_loadingSign->setUserInteractionEnabled(false);
        m_loadingSign->setHidden(true);
        m_spinner = std::make_shared<ui::ActivityIndicator>(ui::ActivityIndicatorStyle::WhiteLarge);
        const ui::Size side = m_spinner->sizeThatFits({});
        m_spinner->setFrame({ (kLoadingSignSide - side.width) / 2, (kLoadingSignSide - side.height) / 2,
            side.width, side.height });
        m_loadingSign->addSubview(m_spinner);
        addSubview(m_loadingSign);
    }
    if (waiting == showsLoadingSign())
        return;
    m_loadingSign->setHidden(!waiting);
    if (waiting) {
        m_loadingSign->setCenter(
            { bounds().x() + bounds().width() / 2, bounds().y() + bounds().height() / 2 });
        m_spinner->startAnimating();
    } else {
        m_spinner->stopAnimating();
    }
}

void WebView::draw(cairo_t* cr, const ui::Rect& rect)
{
    (void)rect;
    WebEngine::Picture picture = m_engine->picture();
    if (!picture.surface || picture.density <= 0)
        return;
    ui::Rect b = bounds();
    cairo_save(cr);
    cairo_rectangle(cr, b.x(), b.y(), b.width(), b.height());
    cairo_clip(cr);
    cairo_translate(cr, b.x(), b.y());
    // The engine draws at its own density; a picture of the size before a
    // resize shows at its scale until the engine has drawn the new one.
    cairo_matrix_t toPicture;
    cairo_matrix_init_scale(&toPicture, 1 / picture.density, 1 / picture.density);
    if (!ui::paintableScale(cr, toPicture)) {
        // Far below a pixel (or past what Cairo holds): nothing to show, and
        // a failed paint would stop all drawing on the target.
        cairo_restore(cr);
        return;
    }
    cairo_transform(cr, &toPicture);
    cairo_set_source_surface(cr, picture.surface, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

void WebView::touchesBegan(const ui::Touches& touches)
{
    if (touches.empty())
        return;
    m_touchStart = m_touchLast = touches.front()->locationIn(this);
    m_touching = true;
    m_dragging = false;
    m_engine->touchDown(m_touchStart.x, m_touchStart.y);
}

void WebView::touchesMoved(const ui::Touches& touches)
{
    if (!m_touching || touches.empty())
        return;
    ui::Point p = touches.front()->locationIn(this);
    if (!m_dragging && std::hypot(p.x - m_touchStart.x, p.y - m_touchStart.y) < kDragDistance)
        return;
    m_dragging = true;
    // The content follows the finger.
    m_engine->sendDrag(p.x, p.y, m_touchLast.x - p.x, m_touchLast.y - p.y);
    m_touchLast = p;
}

void WebView::touchesEnded(const ui::Touches& touches)
{
    if (!m_touching || touches.empty())
        return;
    m_touching = false;
    if (m_dragging)
        return;
    // The press waits for the lift-off, so a drag never presses anything.
    auto keep = weakOf(*this).lock();
    becomeFirstResponder();
    ui::Point p = touches.front()->locationIn(this);
    m_engine->sendPointer(WebEngine::PointerAction::Move, p.x, p.y);
    m_engine->sendPointer(WebEngine::PointerAction::Press, p.x, p.y);
    m_engine->sendPointer(WebEngine::PointerAction::Release, p.x, p.y);
    // A tap on a link shows the sign before the engine hears of its navigation.
    updateLoadingSign();
}

void WebView::touchesCancelled(const ui::Touches&)
{
    m_touching = false;
    m_dragging = false;
}

bool WebView::scrollWheel(ui::Point point, double dx, double dy)
{
    m_engine->sendScroll(point.x, point.y, dx, dy);
    return true;
}

bool WebView::becomeFirstResponder()
{
    bool became = View::becomeFirstResponder();
    updateFocus();
    return became;
}

bool WebView::resignFirstResponder()
{
    bool resigned = View::resignFirstResponder();
    updateFocus();
    return resigned;
}

bool WebView::handleKey(const ui::KeyEvent& key)
{
    if (!isFirstResponder())
        return false;
    m_engine->sendKey(key);
    return true;
}

void WebView::didMoveToWindow()
{
    View::didMoveToWindow();
    updateFocus();
    if (window())
        setNeedsDisplay();
}

// The page has the focus while it is the first responder in a window.
void WebView::updateFocus()
{
    bool focused = isFirstResponder();
    if (focused == m_focused)
        return;
    m_focused = focused;
    m_engine->setFocused(focused);
}

// The delegate is the app's code, called from inside the engine's signals:
// what it throws stops here. A navigation it could not decide is refused; a
// load report it could not take is logged and dropped.
bool WebView::engineDecideNavigation(const NavigationAction& action)
{
    if (isFileURL(action.url)) {
        bool own = !m_appFileURL.empty() && action.url == m_appFileURL;
        m_appFileURL.clear();
        if (!own)
            return false;
    }
    // Only the app opens its own pages, and a page goes back to them.
    if (isAppPageURL(action.url) && action.url != m_appPageURL && action.type != NavigationType::BackForward)
        return false;
    auto keep = weakOf(*this).lock();
    bool allow = false;
    foundation::RunLoop::runGuarded(
        [&] {
            auto d = delegate();
            allow = d ? d->webViewShouldStartLoad(*this, action) : true;
        },
        "web view's navigation decision");
    return allow;
}

void WebView::engineDidStartLoad()
{
    auto keep = weakOf(*this).lock();
    updateLoadingSign();
    if (auto d = delegate())
        foundation::RunLoop::runGuarded([&] { d->webViewDidStartLoad(*this); }, "web view's load start");
}

void WebView::engineDidFinishLoad()
{
    auto keep = weakOf(*this).lock();
    updateLoadingSign();
    if (auto d = delegate())
        foundation::RunLoop::runGuarded([&] { d->webViewDidFinishLoad(*this); }, "web view's load finish");
}

void WebView::engineDidFailLoad(const WebError& error)
{
    auto keep = weakOf(*this).lock();
    updateLoadingSign();
    if (auto d = delegate())
        foundation::RunLoop::runGuarded(
            [&] { d->webViewDidFailLoad(*this, error); }, "web view's load failure");
}

void WebView::engineTitleChanged(const std::string& title)
{
    auto keep = weakOf(*this).lock();
    foundation::RunLoop::runGuarded([&] { titleDidChange(title); }, "web view's title change");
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
        foundation::RunLoop::runGuarded(
            [&] { d->webViewProgressChanged(*this, progress); }, "web view's progress");
}

void WebView::enginePictureChanged()
{
    updateLoadingSign();
    // Pages out of every window draw on without asking for a repaint.
    if (window())
        setNeedsDisplay();
}

} // namespace web
