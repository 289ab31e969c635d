// WifiTransferAlertView is the transfer page's alert: a dimmed cover with a
// title, a message and one button; tapping the button removes the alert and
// then calls its action.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>

class WifiTransferAlertView : public ui::View {
public:
    static std::shared_ptr<WifiTransferAlertView> make(const ui::Rect& frame, const std::string& title,
        const std::string& message, const std::string& buttonTitle, std::function<void()> action);

    void layoutSubviews() override;
    std::shared_ptr<ui::Button> button() const { return m_button; }

private:
    using ui::View::View;
    std::shared_ptr<ui::View> m_box;
    std::shared_ptr<ui::Label> m_title;
    std::shared_ptr<ui::Label> m_message;
    std::shared_ptr<ui::View> m_separator;
    std::shared_ptr<ui::Button> m_button;
    std::function<void()> m_action;
};
