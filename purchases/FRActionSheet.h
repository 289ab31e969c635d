// FRActionSheet shows a view at the bottom of the screen in a window of its
// own, above a dimmed background: it slides in on show(), and out on
// dismiss() or a tap on the dimmed area, after which its window is released.
// It can also build rows of actions (FRAction); the tapped row's handler
// runs before the sheet closes.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct FRAction {
    // 0 a filled button, 1 an outlined button, 3 a label; others add no row.
    std::string titleName;
    unsigned style = 0;
    std::function<void()> handler;
};

class FRActionSheet : public ui::View {
public:
    static constexpr double kWindowLevel = 2000; // above the app's windows, as alerts are
    static constexpr double kDuration = 0.25;
    static constexpr double kDelay = 0.1;
    static constexpr double kActionHeight = 50;

    FRActionSheet();
    static std::shared_ptr<FRActionSheet> initWithView(std::shared_ptr<ui::View> view);
    static std::shared_ptr<FRActionSheet> initWithFRActionButton(std::vector<FRAction> actions);

    void show();
    void dismiss() { dismiss(nullptr); }
    // `sender` is a row's button, or nothing.
    void dismiss(ui::Button* sender);
    void dismissAnimation(bool animated);

    ui::Rect screenRect() const { return m_screenRect; }
    std::shared_ptr<ui::Window> window() const { return m_window; }
    std::shared_ptr<ui::View> dimBackground() const { return m_dimBackground; }
    const std::vector<FRAction>& actionsArray() const { return m_actionsArray; }
    bool isShown() const { return m_window != nullptr; }

private:
    void setup(bool tapSendsDismissWithSender);
    ui::Rect addButtonWithAction(const FRAction& action, ui::Rect frame, int index);
    void releaseWindow();

    ui::Rect m_screenRect;
    std::shared_ptr<ui::Window> m_window;
    std::shared_ptr<ui::View> m_dimBackground;
    std::vector<FRAction> m_actionsArray;
    // A close in flight: a second one waits for it.
    bool m_closing = false;
};
