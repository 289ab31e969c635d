// AlertController asks the user to choose: an alert (a box in the middle of
// the dimmed screen) or an action sheet (a list rising from the bottom). Each
// button runs its block once, after the controller has gone; later touches
// on a leaving controller do nothing. Touching outside an action sheet
// chooses its cancel button, if it has one.
#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

enum class AlertControllerStyle { Alert, ActionSheet };
enum class AlertActionStyle { Default, Cancel, Destructive };

struct AlertAction {
    std::string title;
    AlertActionStyle style = AlertActionStyle::Default;
    std::function<void()> handler;
    bool enabled = true;
};

// One button of an alert or a sheet.
class AlertButton : public Control {
public:
    AlertButton(AlertAction action, AlertControllerStyle style);
    const AlertAction& action() const { return m_action; }
    std::string displayText() const override { return m_action.title; }
    void draw(cairo_t* cr, const Rect& rect) override;

private:
    AlertAction m_action;
    AlertControllerStyle m_style;
};

class AlertController : public ViewController {
public:
    static constexpr double kAlertWidth = 270;
    static constexpr double kAlertButtonHeight = 44;
    static constexpr double kSheetButtonHeight = 57;

    AlertController(std::string title, std::string message, AlertControllerStyle style);
    static std::shared_ptr<AlertController> make(
        std::string title, std::string message, AlertControllerStyle style = AlertControllerStyle::Alert);

    void addAction(AlertAction action);
    const std::vector<AlertAction>& actions() const { return m_actions; }
    const std::string& message() const { return m_message; }
    AlertControllerStyle preferredStyle() const { return m_style; }
    // The box holding title, message and buttons.
    std::shared_ptr<View> contentView() const { return m_box; }

    // Chooses the button with this title as a touch would; false when none.
    bool chooseAction(const std::string& title);

    void loadView() override;
    void viewDidLoad() override;

private:
    void choose(std::size_t index);
    void build();
    void layoutBox();
    std::string m_message;
    AlertControllerStyle m_style;
    std::vector<AlertAction> m_actions;
    std::shared_ptr<View> m_dim;
    std::shared_ptr<View> m_box;
    std::shared_ptr<View> m_cancelBox; // the sheet's separate cancel button
    std::vector<std::shared_ptr<AlertButton>> m_buttons;
    bool m_chosen = false;
};

} // namespace ui
