// QENButton is the account module's button: a view holding the inner button
// that takes the taps, styled by the module's configuration. Style 0 is a
// white bar with hairlines above and below; style 1 a filled, rounded button
// inset 15 points from the sides; any other style a plain button.
#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>

class QENButton : public ui::View {
public:
    static constexpr double kSideInset = 15;
    static constexpr double kCornerRadius = 5;

    static std::shared_ptr<QENButton> initWithSytle(
        int style, const std::string& title, double fontSize, std::function<void()> action);

    std::shared_ptr<ui::Button> button() const { return m_button; }
    // The hairlines, made on first use.
    std::shared_ptr<ui::View> line1();
    std::shared_ptr<ui::View> line2();
    int style() const { return m_style; }

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    void setButtonTitle(const std::string& title, unsigned state);

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::Button> m_button;
    std::shared_ptr<ui::View> m_line1;
    std::shared_ptr<ui::View> m_line2;
    int m_style = 0;
    bool m_enabled = true;
};
