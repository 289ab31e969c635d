/*
 * Holds the app-wide state of the view layer and passes host input on. Windows are stored in the
 * order they were added, and windows() derives from it the visible stacking order that layout and
 * hit testing use. Keyboard input goes through firstResponder(), while window and status bar
 * changes go through setNeedsDisplay(), which calls the host once until the flag is cleared.
 */
#include "platform/ui/Application.h"
#include "platform/ui/URLOpener.h"

#include <algorithm>

namespace ui {

Application& Application::shared()
{
    static Application instance;
    return instance;
}

void Application::setKeyWindow(std::shared_ptr<Window> window)
{
    if (window)
        addWindow(window);
    m_keyWindow = std::move(window);
    setNeedsDisplay();
}

void Application::addWindow(const std::shared_ptr<Window>& window)
{
    if (std::find(m_windows.begin(), m_windows.end(), window) == m_windows.end())
        m_windows.push_back(window);
    setNeedsDisplay();
}

std::vector<std::shared_ptr<Window>> Application::windows() const
{
    std::vector<std::shared_ptr<Window>> visible;
    for (auto& w : m_windows)
        if (!w->isHidden())
            visible.push_back(w);
    // Stable, so windows of equal level keep the order they were added, the later one on top: A at
    // 0, B at 1 and C at 0 give A, C, B.
    std::stable_sort(
        visible.begin(), visible.end(), [](auto& a, auto& b) { return a->windowLevel() < b->windowLevel(); });
    return visible;
}

void Application::removeWindow(const Window* window)
{
    std::erase_if(m_windows, [&](auto& w) { return w.get() == window; });
    // The key role passes to the window added last among those left, hidden or not.
    if (m_keyWindow.get() == window)
        m_keyWindow = m_windows.empty() ? nullptr : m_windows.back();
    setNeedsDisplay();
}

std::shared_ptr<Window> Application::windowAt(Point point) const
{
    auto visible = windows();
    // Goes from front to back; a window with interaction turned off lets the point fall through to
    // the one below.
    for (auto it = visible.rbegin(); it != visible.rend(); ++it) {
        Point local = (*it)->convertPointFrom(point, nullptr);
        if ((*it)->isUserInteractionEnabled() && (*it)->pointInside(local))
            return *it;
    }
    return nullptr;
}

void Application::setStatusBarHidden(bool hidden, bool animated)
{
    (void)animated;
    m_statusBarHidden = hidden;
    setNeedsDisplay();
}

bool Application::openURL(const std::string& url)
{
    m_openedURLs.push_back(url);
    return URLOpener::open(url);
}

std::shared_ptr<View> Application::firstResponder() const
{
    auto view = m_firstResponder.lock();
    // The weak reference stays set while the view is off its window, so a view put back gets input
    // again.
    return view && view->window() ? view : nullptr;
}

void Application::insertText(const std::string& text)
{
    if (auto view = firstResponder())
        view->insertText(text);
}

void Application::deleteBackward()
{
    if (auto view = firstResponder())
        view->deleteBackward();
}

bool Application::sendKey(const KeyEvent& key)
{
    auto view = firstResponder();
    return view && view->handleKey(key);
}

void Application::setNeedsDisplay()
{
    if (m_needsDisplay)
        return;
    m_needsDisplay = true;
    if (m_displayRequest)
        m_displayRequest();
}

void Application::layoutIfNeeded()
{
    for (auto& w : windows())
        w->layoutIfNeeded();
}

void Application::reset()
{
    m_keyWindow.reset();
    m_windows.clear();
    m_openedURLs.clear();
    m_firstResponder.reset();
    m_statusBarHidden = false;
    m_idleTimerDisabled = false;
    // Set directly, so the display handler, which survives a reset, is not called here.
    m_needsDisplay = true;
}

} // namespace ui
