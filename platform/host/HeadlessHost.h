// HeadlessHost runs the app's windows without a screen: tests and the script
// runner tap and drag at points or on views found by text, tag or class, move
// the clock, read the view tree and save screenshots. Points are screen points.
// Only one touch sequence is in flight at a time, like a single finger.
#pragma once

#include "platform/ui/Image.h"
#include "platform/ui/ScreenCompositor.h"
#include "platform/ui/Window.h"

#include <filesystem>
#include <memory>
#include <string>

namespace host {

class HeadlessHost {
public:
    HeadlessHost() = default;

    // The key window; one is made (full screen, visible) when there is none.
    std::shared_ptr<ui::Window> keyWindow();

    // Touch primitives. touchDown answers whether a view took the touch.
    bool touchDown(ui::Point point);
    void touchMove(ui::Point point);
    void touchUp(ui::Point point);
    void touchCancel();

    bool tap(ui::Point point);
    // Taps the view's centre; false when it is not on screen.
    bool tap(const ui::View& view);
    bool tapText(const std::string& text);
    bool tapTag(int tag);
    // Moves in `steps` equal moves over `seconds` of the clock (manual clock only).
    void drag(ui::Point from, ui::Point to, int steps = 8, double seconds = 0.25);
    // Finger down at `from`, moved to `to`, and held there (no lift-off).
    void dragWithoutLift(ui::Point from, ui::Point to, int steps = 8, double seconds = 0.25);

    // The mouse wheel over `point`, in points (down and right positive);
    // false when no view took it.
    bool wheel(ui::Point point, double dx, double dy);

    // Keyboard input for the first responder.
    void typeText(const std::string& text);
    void pressBackspace();

    // Manual clock: moves it forward, firing timers and finishing animations.
    // System clock: runs the loop for that much real time.
    void advance(double seconds);

    // Lookups over every visible window, front-most window first, depth first.
    std::shared_ptr<ui::View> findByText(const std::string& text) const;
    std::shared_ptr<ui::View> findByTag(int tag) const;
    std::shared_ptr<ui::View> findByClass(const std::string& className, int index = 0) const;
    // The view's centre in screen points.
    static ui::Point centerOf(const ui::View& view);

    // One line per view: class, frame, text, hidden, enabled, alpha, tag.
    std::string dumpTree() const;
    static std::string dumpTree(const ui::View& root);

    // The screen as the kept frame shows it: only what changed since the
    // last screenshot is drawn again.
    std::shared_ptr<ui::Image> screenshot() const;
    bool saveScreenshot(const std::filesystem::path& path) const;

private:
    std::shared_ptr<ui::Window> m_touchWindow;
    ui::Point m_lastPoint;
    mutable std::unique_ptr<ui::ScreenCompositor> m_screen;
};

} // namespace host
