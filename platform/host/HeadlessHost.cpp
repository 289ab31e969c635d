/*
 * Drives the app's windows by code: touches, wheel steps and typed text go in through the shared
 * Application and its windows, and a text dump or a painted image comes out. A touch runs from
 * touchDown through touchMove to touchUp or touchCancel, with m_touchWindow holding the window
 * that tracks it in between. Once input has been delivered the run loop is drained, so work queued
 * there has had its turn before the caller looks at the result.
 */
#include "platform/host/HeadlessHost.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"

#include <cairo.h>
#include <cstdio>
#include <functional>
#include <sstream>
#include <utility>

namespace host {

namespace {

    bool manualClock()
    {
        return dynamic_cast<foundation::ManualClock*>(&foundation::RunLoop::clock()) != nullptr;
    }

    // Walks from the view up to its topmost ancestor, since a hidden or nearly transparent
    // ancestor hides what is inside it. Alphas are tested one by one, not multiplied: 0.1 inside
    // 0.1 still counts as visible.
    bool isVisibleInTree(const ui::View& view)
    {
        for (const ui::View* v = &view; v; v = v->superview().get())
            if (v->isHidden() || v->alpha() <= 0.01)
                return false;
        return true;
    }

    // Tests a view before its subviews and takes the subviews last to first. A hidden view ends
    // the search of its whole branch; alpha is not looked at, so a fully transparent view can be
    // found here and still be refused by tap.
    std::shared_ptr<ui::View> findIn(
        const std::shared_ptr<ui::View>& view, const std::function<bool(const ui::View&)>& match)
    {
        if (view->isHidden())
            return nullptr;
        if (match(*view))
            return view;
        for (auto it = view->subviews().rbegin(); it != view->subviews().rend(); ++it)
            if (auto found = findIn(*it, match))
                return found;
        return nullptr;
    }

    std::string format(double v)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", v);
        return buffer;
    }

    void dump(const ui::View& view, int depth, std::ostringstream& out)
    {
        ui::Rect f = view.frame();
        out << std::string(depth * 2, ' ') << view.className() << " (" << format(f.x()) << ", "
            << format(f.y()) << ", " << format(f.width()) << ", " << format(f.height()) << ")";
        if (auto text = view.displayText(); !text.empty())
            out << " text=\"" << text << "\"";
        if (view.isHidden())
            out << " hidden";
        if (auto* control = dynamic_cast<const ui::Control*>(&view); control && !control->isEnabled())
            out << " disabled";
        if (view.alpha() < 1)
            out << " alpha=" << format(view.alpha());
        if (view.tag() != 0)
            out << " tag=" << view.tag();
        out << "\n";
        for (auto& subview : view.subviews())
            dump(*subview, depth + 1, out);
    }

} // namespace

std::shared_ptr<ui::Window> HeadlessHost::keyWindow()
{
    auto& app = ui::Application::shared();
    if (!app.keyWindow()) {
        auto window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
        window->makeKeyAndVisible();
    }
    return app.keyWindow();
}

bool HeadlessHost::touchDown(ui::Point point)
{
    // A touch still in flight is cancelled first, so its window gets an ending before another
    // touch begins.
    if (m_touchWindow)
        touchCancel();
    ui::Application::shared().layoutIfNeeded();
    auto window = ui::Application::shared().windowAt(point);
    if (!window)
        return false;
    m_touchWindow = window;
    m_lastPoint = point;
    bool taken = window->sendTouch(ui::TouchPhase::Began, window->convertPointFrom(point, nullptr));
    // A window that is not tracking after the press needs no moves or lift, so later calls find no
    // touch window and send nothing.
    if (!window->isTracking())
        m_touchWindow.reset();
    foundation::RunLoop::drain();
    return taken;
}

bool HeadlessHost::wheel(ui::Point point, double dx, double dy)
{
    ui::Application::shared().layoutIfNeeded();
    auto window = ui::Application::shared().windowAt(point);
    bool taken = window && window->sendScrollWheel(window->convertPointFrom(point, nullptr), dx, dy);
    foundation::RunLoop::drain();
    return taken;
}

void HeadlessHost::touchMove(ui::Point point)
{
    m_lastPoint = point;
    if (m_touchWindow)
        m_touchWindow->sendTouch(ui::TouchPhase::Moved, m_touchWindow->convertPointFrom(point, nullptr));
    foundation::RunLoop::drain();
}

void HeadlessHost::touchUp(ui::Point point)
{
    // The member is emptied before the window is told, so a handler that calls back into this host
    // finds no touch in flight, while the local pointer keeps the window alive during the call.
    if (auto window = std::exchange(m_touchWindow, nullptr))
        window->sendTouch(ui::TouchPhase::Ended, window->convertPointFrom(point, nullptr));
    foundation::RunLoop::drain();
}

void HeadlessHost::touchCancel()
{
    if (auto window = std::exchange(m_touchWindow, nullptr))
        window->sendTouch(ui::TouchPhase::Cancelled, window->convertPointFrom(m_lastPoint, nullptr));
    foundation::RunLoop::drain();
}

bool HeadlessHost::tap(ui::Point point)
{
    bool taken = touchDown(point);
    touchUp(point);
    return taken;
}

bool HeadlessHost::tap(const ui::View& view)
{
    if (!view.window() || !isVisibleInTree(view))
        return false;
    // Where the view is once laid out, as a touch would find it.
    ui::Application::shared().layoutIfNeeded();
    // The touch goes to whatever lies at that point, so true means that some view took it, which
    // may be one covering this view.
    return tap(centerOf(view));
}

bool HeadlessHost::tapText(const std::string& text)
{
    auto view = findByText(text);
    return view && tap(*view);
}

bool HeadlessHost::tapTag(int tag)
{
    auto view = findByTag(tag);
    return view && tap(*view);
}

// Each move comes after its share of the time. From x 100 to 180 in 8 steps over 0.25 s, a manual
// clock goes forward 0.03125 s before each move, and the moves land on 110, 120 and so on up to
// 180. On the system clock the moves follow each other without a wait.
void HeadlessHost::dragWithoutLift(ui::Point from, ui::Point to, int steps, double seconds)
{
    // At least one step keeps the divisions below defined and makes the finger reach the end
    // point.
    steps = std::max(1, steps);
    touchDown(from);
    for (int i = 1; i <= steps; ++i) {
        if (manualClock() && seconds > 0)
            advance(seconds / steps);
        double t = double(i) / steps;
        touchMove({ from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t });
    }
}

void HeadlessHost::drag(ui::Point from, ui::Point to, int steps, double seconds)
{
    dragWithoutLift(from, to, steps, seconds);
    touchUp(to);
}

void HeadlessHost::typeText(const std::string& text)
{
    ui::Application::shared().insertText(text);
    foundation::RunLoop::drain();
}

void HeadlessHost::pressBackspace()
{
    ui::Application::shared().deleteBackward();
    foundation::RunLoop::drain();
}

void HeadlessHost::advance(double seconds)
{
    if (manualClock()) {
        foundation::RunLoop::advance(seconds);
        return;
    }
    double end = foundation::RunLoop::now() + seconds;
    foundation::RunLoop::runUntil([end] { return foundation::RunLoop::now() >= end; }, seconds + 1);
}

std::shared_ptr<ui::View> HeadlessHost::findByText(const std::string& text) const
{
    auto windows = ui::Application::shared().windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (auto v = findIn(*it, [&](const ui::View& view) { return view.displayText() == text; }))
            return v;
    return nullptr;
}

std::shared_ptr<ui::View> HeadlessHost::findByTag(int tag) const
{
    auto windows = ui::Application::shared().windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (auto v = findIn(*it, [&](const ui::View& view) { return view.tag() == tag; }))
            return v;
    return nullptr;
}

// The count of matches starts again in each window, so index 1 is the second match within one
// window, not the second on the screen. It grows only when the class name matches, as the && stops
// before it otherwise.
std::shared_ptr<ui::View> HeadlessHost::findByClass(const std::string& className, int index) const
{
    auto windows = ui::Application::shared().windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        int seen = 0;
        if (auto v = findIn(
                *it, [&](const ui::View& view) { return view.className() == className && seen++ == index; }))
            return v;
    }
    return nullptr;
}

// Converts in two stages: from the view to its window, then from the window to the screen. A view
// outside a window stops after the first.
ui::Point HeadlessHost::centerOf(const ui::View& view)
{
    ui::Rect b = view.bounds();
    ui::Point inWindow = view.convertPointTo(b.center(), nullptr);
    auto* window = view.window();
    return window ? window->convertPointTo(inWindow, nullptr) : inWindow;
}

std::string HeadlessHost::dumpTree() const
{
    std::ostringstream out;
    for (auto& window : ui::Application::shared().windows())
        dump(*window, 0, out);
    return out.str();
}

std::string HeadlessHost::dumpTree(const ui::View& root)
{
    std::ostringstream out;
    dump(root, 0, out);
    return out.str();
}

std::shared_ptr<ui::Image> HeadlessHost::screenshot() const
{
    if (!m_screen)
        m_screen = std::make_unique<ui::ScreenCompositor>();
    m_screen->update();
    auto image = ui::Image::blank(ui::Screen::main().bounds().size, m_screen->scale(), true);
    cairo_t* cr = cairo_create(image->surface());
    m_screen->paint(cr);
    cairo_destroy(cr);
    // Cairo may hold back drawing until a flush, so this has to come before the image's pixels are
    // read directly.
    cairo_surface_flush(image->surface());
    return image;
}

bool HeadlessHost::saveScreenshot(const std::filesystem::path& path) const
{
    return screenshot()->writePng(path);
}

} // namespace host
