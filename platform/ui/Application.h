// Application is the running app as the view layer sees it: its windows and
// key window, the status bar, the idle timer and the URLs it was asked to
// open. It also collects "something changed on screen" for the host, which
// repaints once per turn of the loop instead of once per change.
#pragma once

#include "platform/ui/Window.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class Application {
public:
    // Life-cycle notifications, posted on the main thread by the app shell.
    static constexpr const char* kDidFinishLaunchingNotification
        = "UIApplicationDidFinishLaunchingNotification";
    static constexpr const char* kWillEnterForegroundNotification
        = "UIApplicationWillEnterForegroundNotification";
    static constexpr const char* kDidEnterBackgroundNotification
        = "UIApplicationDidEnterBackgroundNotification";

    static Application& shared();

    std::shared_ptr<Window> keyWindow() const { return m_keyWindow; }
    void setKeyWindow(std::shared_ptr<Window> window);
    // Visible windows, lowest level first; the application keeps them alive.
    std::vector<std::shared_ptr<Window>> windows() const;
    void addWindow(const std::shared_ptr<Window>& window);
    void removeWindow(const Window* window);
    // The visible window on top at a screen point, for the host's touches.
    std::shared_ptr<Window> windowAt(Point point) const;

    bool isStatusBarHidden() const { return m_statusBarHidden; }
    void setStatusBarHidden(bool hidden, bool animated = false);
    bool isIdleTimerDisabled() const { return m_idleTimerDisabled; }
    void setIdleTimerDisabled(bool disabled) { m_idleTimerDisabled = disabled; }
    // Records the URL; the host decides what opening means. Answers true.
    bool openURL(const std::string& url);
    const std::vector<std::string>& openedURLs() const { return m_openedURLs; }

    // The view that takes keyboard input; none once it has left its window.
    std::shared_ptr<View> firstResponder() const;
    void setFirstResponder(const std::shared_ptr<View>& view) { m_firstResponder = view; }
    // Keyboard input from the host, handed to the first responder.
    void insertText(const std::string& text);
    void deleteBackward();
    // A raw key, offered to the first responder before the host's input
    // method sees it; answers whether the responder took it.
    bool sendKey(const KeyEvent& key);

    // Repaint bookkeeping for hosts.
    void setNeedsDisplay();
    bool needsDisplay() const { return m_needsDisplay; }
    void clearNeedsDisplay() { m_needsDisplay = false; }
    void setDisplayRequestHandler(std::function<void()> handler) { m_displayRequest = std::move(handler); }
    // Lays out every window whose tree asked for it.
    void layoutIfNeeded();

    // Drops windows and records (between tests and host runs).
    void reset();

private:
    Application() = default;
    std::shared_ptr<Window> m_keyWindow;
    std::vector<std::shared_ptr<Window>> m_windows;
    bool m_statusBarHidden = false;
    bool m_idleTimerDisabled = false;
    std::vector<std::string> m_openedURLs;
    std::weak_ptr<View> m_firstResponder;
    bool m_needsDisplay = true;
    std::function<void()> m_displayRequest;
};

} // namespace ui
