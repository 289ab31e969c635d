/*
 * Finds views by walking the tree of each window and drives them through the host's touch and text
 * input. The lookups go through findFirst, which runs each over the windows, and the tap functions
 * hand what it finds to host.tap, answering false when nothing matched. Nothing is kept between
 * calls, so a view is looked up afresh each time. settle moves the clock frame by frame until
 * anythingMoves finds no animation or scroll.
 */
#include "platform/host/Driving.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Application.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"

#include <functional>

namespace host {

namespace {

    // Needed besides each, which skips hidden views but not transparent ones. Each alpha up the
    // chain is tested by itself, not multiplied, and position is not looked at: a row scrolled out
    // of its table still passes.
    bool visible(const ui::View& view)
    {
        for (const ui::View* v = &view; v; v = v->superview().get())
            if (v->isHidden() || v->alpha() <= 0.01)
                return false;
        return view.window() != nullptr;
    }

    // A true answer from `visit` only keeps the walk out of that view's subviews; its siblings are
    // still visited. A visitor that wants to stop must therefore go on answering true.
    void each(const std::shared_ptr<ui::View>& view,
        const std::function<bool(const std::shared_ptr<ui::View>&)>& visit)
    {
        if (view->isHidden())
            return;
        if (visit(view))
            return;
        for (auto it = view->subviews().rbegin(); it != view->subviews().rend(); ++it)
            each(*it, visit);
    }

    // Front-most window first, front-most view first.
    template <class T> std::shared_ptr<T> findFirst(const std::function<bool(T&)>& match)
    {
        auto windows = ui::Application::shared().windows();
        std::shared_ptr<T> found;
        for (auto w = windows.rbegin(); w != windows.rend() && !found; ++w)
            each(*w, [&](const std::shared_ptr<ui::View>& v) {
                // The walk goes on to siblings after a hit, so this keeps a later match from
                // replacing the first.
                if (found)
                    return true;
                if (auto t = std::dynamic_pointer_cast<T>(v); t && match(*t))
                    found = t;
                return found != nullptr;
            });
        return found;
    }

    // Scroll views inside a hidden view are not reached by each, so they never hold settle up.
    bool anythingMoves()
    {
        if (ui::Animator::shared().hasRunningAnimations())
            return true;
        bool moving = false;
        for (auto& w : ui::Application::shared().windows())
            each(w, [&](const std::shared_ptr<ui::View>& v) {
                if (auto s = std::dynamic_pointer_cast<ui::ScrollView>(v))
                    moving = moving || s->isScrollingByItself();
                return moving;
            });
        return moving;
    }

} // namespace

void fling(HeadlessHost& host, ui::Point from, ui::Point velocity, int frames)
{
    double dt = ui::DisplayLink::kFrameInterval;
    host.touchDown(from);
    ui::Point p = from;
    // A first step past the pan's threshold, then steady steps at the speed.
    for (int i = 0; i < frames; ++i) {
        // The clock moves before the finger, so each move has a later time than the last. The lift
        // then follows the final move with no pause.
        host.advance(dt);
        p = { p.x + velocity.x * dt, p.y + velocity.y * dt };
        host.touchMove(p);
    }
    host.touchUp(p);
}

void edgeSwipe(HeadlessHost& host, double y, double toX, double seconds, bool lift)
{
    if (lift)
        host.drag({ 2, y }, { toX, y }, 12, seconds);
    else
        host.dragWithoutLift({ 2, y }, { toX, y }, 12, seconds);
}

std::shared_ptr<ui::TableViewCell> findRow(const HeadlessHost&, const std::string& text)
{
    return findFirst<ui::TableViewCell>([&](ui::TableViewCell& cell) {
        if (!visible(cell))
            return false;
        bool matches = (cell.textLabel() && cell.textLabel()->text() == text)
            || (cell.detailTextLabel() && cell.detailTextLabel()->text() == text);
        if (!matches) {
            // For cells that build their own content: any shown view below the content view may
            // hold the text, which must match whole. It is a std::function so that it can call
            // itself.
            std::function<bool(const ui::View&)> holds = [&](const ui::View& v) {
                if (v.displayText() == text)
                    return true;
                for (auto& s : v.subviews())
                    if (!s->isHidden() && holds(*s))
                        return true;
                return false;
            };
            matches = holds(*cell.contentView());
        }
        return matches;
    });
}

bool tapRow(HeadlessHost& host, const std::string& text)
{
    auto cell = findRow(host, text);
    if (!cell)
        return false;
    // Tap the part of the row inside its table, in case the row is cut off.
    ui::Rect r = cell->bounds();
    if (auto table = cell->superview()) {
        // A row 44 points high with its top 30 cut off keeps y 30 to 44, so the tap lands at 37
        // and not at the hidden middle, 22. A row wholly outside gives an empty rectangle and no
        // tap.
        ui::Rect inTable = cell->convertRectTo(r, table.get()).intersection(table->bounds());
        if (inTable.isEmpty())
            return false;
        r = table->convertRectTo(inTable, cell.get());
    }
    // Two conversions: the cell's point to its window, then the window's to the screen, where
    // touches are given.
    ui::Point inWindow = cell->convertPointTo(r.center(), nullptr);
    auto* window = cell->window();
    return host.tap(window ? window->convertPointTo(inWindow, nullptr) : inWindow);
}

std::shared_ptr<ui::AlertController> topAlert(const HeadlessHost&)
{
    std::shared_ptr<ui::AlertController> alert;
    // The found view is dropped; what counts is the controller the match stores on the way.
    // Answering true once it is set ends the search.
    findFirst<ui::View>([&](ui::View& v) {
        if (auto* c = dynamic_cast<ui::AlertController*>(v.viewController()))
            alert = std::static_pointer_cast<ui::AlertController>(c->shared_from_this());
        return alert != nullptr;
    });
    return alert;
}

bool chooseAlertButton(HeadlessHost& host, const std::string& title)
{
    auto button = findFirst<ui::AlertButton>(
        [&](ui::AlertButton& b) { return b.action().title == title && visible(b); });
    return button && host.tap(*button);
}

bool tapBackButton(HeadlessHost& host)
{
    // A bar without a back button is passed over, not taken as a failure.
    auto bar
        = findFirst<ui::NavigationBar>([](ui::NavigationBar& b) { return visible(b) && b.backButton(); });
    return bar && host.tap(*bar->backButton());
}

bool tapTab(HeadlessHost& host, const std::string& title)
{
    auto button = findFirst<ui::TabBarButton>(
        [&](ui::TabBarButton& b) { return visible(b) && b.item() && b.item()->title() == title; });
    return button && host.tap(*button);
}

std::shared_ptr<ui::ScrollView> findScrollView(const HeadlessHost&, const std::string& className)
{
    // Parents are visited before their subviews, so of two nested scroll views that match, the
    // outer one is found.
    return findFirst<ui::ScrollView>(
        [&](ui::ScrollView& s) { return visible(s) && (className.empty() || s.className() == className); });
}

void typeEachCharacter(HeadlessHost& host, const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = 1;
        auto lead = static_cast<unsigned char>(text[i]);
        // The first byte of a UTF-8 character tells its length: 0x61 is one byte, 0xC3 starts two,
        // 0xE4 three. Splitting elsewhere would type broken text. If the text ends early, substr
        // gives what is left and the loop ends.
        if (lead >= 0xF0)
            n = 4;
        else if (lead >= 0xE0)
            n = 3;
        else if (lead >= 0xC0)
            n = 2;
        host.typeText(text.substr(i, n));
        i += n;
    }
}

bool settle(HeadlessHost& host, double limit)
{
    double dt = ui::DisplayLink::kFrameInterval;
    for (double t = 0; t < limit; t += dt) {
        if (!anythingMoves()) {
            host.advance(0); // completions due now
            return true;
        }
        host.advance(dt);
    }
    // The last frame may have been the one that brought everything to rest, so look once more.
    return !anythingMoves();
}

} // namespace host
