/*
 * Puts a sheet into a separate window and moves it between a place just below the screen and the
 * bottom edge. The two factories call setup and size the sheet, show creates the window, and the
 * dismiss paths end in releaseWindow. A non-null window means the sheet is on screen, and the
 * closing flag marks a slide-out that has not finished. Row buttons find their action through a
 * tag derived from its index, so the action list must stay in the order in which the rows were
 * built.
 */
#include "purchases/FRActionSheet.h"

#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Control.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "shellui/WeakCall.h"

FRActionSheet::FRActionSheet()
    : ui::View(ui::Rect {})
{
}

// Must run after make_shared, since it calls shared_from_this. The screen size is read once here,
// and the later positions are computed from it.
void FRActionSheet::setup(bool tapSendsDismissWithSender)
{
    (void)tapSendsDismissWithSender; // either way the tap closes without a button
    m_screenRect = ui::Screen::main().bounds();
    m_dimBackground = std::make_shared<ui::View>(m_screenRect);
    m_dimBackground->setBackgroundColor(ui::Color::white(1, 0.2));
    // The sheet owns the dimmed view and, through it, the recognizer, so the callback must not own
    // the sheet.
    std::weak_ptr<FRActionSheet> weak = std::static_pointer_cast<FRActionSheet>(shared_from_this());
    m_dimBackground->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
        weakCall(weak, [](FRActionSheet& self) { self.dismiss(nullptr); })));
    setBackgroundColor(ui::Color::white(1));
}

std::shared_ptr<FRActionSheet> FRActionSheet::initWithView(std::shared_ptr<ui::View> view)
{
    auto sheet = std::make_shared<FRActionSheet>();
    sheet->setup(false);
    // The sheet takes the view's height, and a null view gives an empty sheet of height 0.
    const double height = view ? view->frame().height() : 0;
    if (view) {
        ui::Rect frame = view->frame();
        // Only y changes: the view moves to the top of the sheet and keeps its x and size.
        view->setFrame({ frame.origin.x, 0, frame.width(), frame.height() });
        sheet->addSubview(view);
    }
    // With y equal to the screen height, the sheet waits just out of sight until show slides it
    // up.
    sheet->setFrame({ 0, sheet->m_screenRect.height(), sheet->m_screenRect.width(), height });
    return sheet;
}

std::shared_ptr<FRActionSheet> FRActionSheet::initWithFRActionButton(std::vector<FRAction> actions)
{
    auto sheet = std::make_shared<FRActionSheet>();
    sheet->setup(true);
    // Takes the count before the list is moved away below. Three buttons need 150: they span 5 to
    // 45, 55 to 95 and 105 to 145, which leaves 5 at the bottom.
    const double height = kActionHeight * static_cast<double>(actions.size());
    sheet->setFrame({ 0, sheet->m_screenRect.height(), sheet->m_screenRect.width(), height });
    sheet->m_actionsArray = std::move(actions);
    ui::Rect previous {};
    for (std::size_t i = 0; i < sheet->m_actionsArray.size(); ++i)
        previous = sheet->addButtonWithAction(sheet->m_actionsArray[i], previous, static_cast<int>(i));
    return sheet;
}

// Adds one row under the given frame and returns the frame the next row builds on.
ui::Rect FRActionSheet::addButtonWithAction(const FRAction& action, ui::Rect frame, int index)
{
    // An all-zero frame marks the first row, which gets a gap of 5; later rows get 10.
    const double top = frame.maxY() + (frame.origin.y == 0 && frame.height() == 0 ? 5 : 10);
    const double width = m_screenRect.width() - 30;
    std::weak_ptr<FRActionSheet> weak = std::static_pointer_cast<FRActionSheet>(shared_from_this());
    auto button = [&](ui::Rect rect) {
        auto made = ui::Button::make(rect);
        made->setTitle(action.titleName, ui::ControlStateNormal);
        made->titleLabel()->setFont(ui::Font::systemFont(18));
        // dismiss subtracts the same 10 to get back to the index, so the two must change together.
        made->setTag(index + 10);
        made->addTarget(
            weak,
            [](FRActionSheet& self, ui::Control& sender) {
                self.dismiss(dynamic_cast<ui::Button*>(&sender));
            },
            ui::ControlEventTouchUpInside);
        addSubview(made);
        return made;
    };
    switch (action.style) {
    case 0: {
        ui::Rect rect { 15, top, width, 40 };
        auto made = button(rect);
        auto normal = ui::Image::named("chapterpurchase_normal");
        auto highlight = ui::Image::named("chapterpurchase_highlight");
        // Both images are needed; if either is missing, plain colours serve for both states.
        if (normal && highlight) {
            made->setBackgroundImage(normal->resizable({ 10, 12, 10, 12 }), ui::ControlStateNormal);
            made->setBackgroundImage(highlight->resizable({ 10, 12, 10, 12 }), ui::ControlStateHighlighted);
        } else {
            made->setBackgroundImage(
                ui::Image::filled(ui::Color::rgb(255, 159, 81), { 10, 10 }), ui::ControlStateNormal);
            made->setBackgroundImage(
                ui::Image::filled(ui::Color::rgb(223, 138, 66), { 10, 10 }), ui::ControlStateHighlighted);
            // The fill is a plain square, so rounding and clipping give the button its shape.
            made->setCornerRadius(4);
            made->setClipsToBounds(true);
        }
        made->setTitleColor(ui::Color::white(1), ui::ControlStateNormal);
        return rect;
    }
    case 1: {
        ui::Rect rect { 15, top, width, 40 };
        auto made = button(rect);
        made->setBackgroundColor(ui::Color::clear());
        made->setTitleColor(ui::Color::black(), ui::ControlStateNormal);
        made->setBorderColor(ui::Color::black());
        made->setBorderWidth(0.5);
        made->setCornerRadius(5);
        return rect;
    }
    // A label has no target, so a tap on it neither runs the action's handler nor closes the
    // sheet.
    case 3: {
        ui::Rect rect { 15, top, width, 30 };
        auto label = std::make_shared<ui::Label>(rect);
        label->setText(action.titleName);
        label->setFont(ui::Font::systemFont(17));
        addSubview(label);
        return rect;
    }
    default:
        // Returning the frame unchanged puts the next row where this one would have been. The
        // index still advances, so tags keep matching the actions.
        return frame;
    }
}

void FRActionSheet::show()
{
    // The window also exists while a close is running, so a call during the slide-out does
    // nothing.
    if (m_window)
        return;
    m_closing = false;
    m_window = std::make_shared<ui::Window>(m_screenRect);
    m_window->setWindowLevel(kWindowLevel);
    m_window->setBackgroundColor(ui::Color::clear());
    auto root = std::make_shared<ui::ViewController>();
    root->view()->setBackgroundColor(ui::Color::clear());
    m_window->setRootViewController(root);
    // The dimmed view goes in first so that the sheet lies above it and gets the taps on its own
    // area.
    root->view()->addSubview(m_dimBackground);
    root->view()->addSubview(shared_from_this());
    m_window->makeVisible();
    // On a screen 568 high, a sheet of 206 comes to rest at 362.
    const double top = m_screenRect.height() - frame().height();
    std::weak_ptr<FRActionSheet> weak = std::static_pointer_cast<FRActionSheet>(shared_from_this());
    ui::View::animate(kDuration, kDelay, [weak, top] {
        auto self = weak.lock();
        if (!self)
            return;
        self->m_dimBackground->setBackgroundColor(ui::Color::black().withAlpha(0.2));
        ui::Rect frame = self->frame();
        self->setFrame({ frame.origin.x, top, frame.width(), frame.height() });
    });
}

// The handler runs before the closing flag is set, so it may close the sheet itself. The call to
// dismissAnimation that follows then finds no window or a close in progress, and returns.
void FRActionSheet::dismiss(ui::Button* sender)
{
    if (!m_window || m_closing)
        return;
    if (sender) {
        const int index = sender->tag() - 10;
        if (index >= 0 && index < static_cast<int>(m_actionsArray.size())) {
            auto handler = m_actionsArray[static_cast<std::size_t>(index)].handler;
            if (handler)
                handler();
        }
    }
    dismissAnimation(true);
}

void FRActionSheet::dismissAnimation(bool animated)
{
    if (!m_window)
        return;
    // Captures this directly and is used only for the close without animation; the animated close
    // outlasts this call and holds weak references instead.
    auto below = [this] {
        m_dimBackground->setBackgroundColor(ui::Color::clear());
        ui::Rect frame = this->frame();
        setFrame({ frame.origin.x, m_screenRect.height(), frame.width(), frame.height() });
    };
    if (!animated) {
        ui::View::performWithoutAnimation(below);
        // Also cuts short a slide-out in progress, because this branch comes before the check of
        // the closing flag.
        releaseWindow();
        return;
    }
    if (m_closing)
        return;
    m_closing = true;
    std::weak_ptr<FRActionSheet> weak = std::static_pointer_cast<FRActionSheet>(shared_from_this());
    ui::View::animate(
        kDuration, kDelay,
        [weak] {
            auto self = weak.lock();
            if (!self)
                return;
            self->m_dimBackground->setBackgroundColor(ui::Color::clear());
            ui::Rect frame = self->frame();
            self->setFrame({ frame.origin.x, self->m_screenRect.height(), frame.width(), frame.height() });
        },
        [weak](bool) {
            // If an immediate close has already released the window, the flag is false and there
            // is nothing left to do here.
            if (auto self = weak.lock(); self && self->m_closing)
                self->releaseWindow();
        });
}

void FRActionSheet::releaseWindow()
{
    m_closing = false;
    if (!m_window)
        return;
    // Clears the member first, so the sheet counts as hidden, while the local keeps the window
    // alive until it has been taken apart. The dimmed view is only detached, so a later show can
    // use it again.
    auto window = std::move(m_window);
    removeFromSuperview();
    m_dimBackground->removeFromSuperview();
    ui::Application::shared().removeWindow(window.get());
    window->setRootViewController(nullptr);
}
