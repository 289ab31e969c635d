/*
 * Wraps a plain button in a view that adds the module's look. The factory builds the inner button,
 * stores the style and applies the colours; layoutSubviews later chooses the frames by that stored
 * style. Colours are read from the shared configuration once, at creation, so a later change there
 * does not restyle buttons already made. Title and enabled state pass through the wrapper to the
 * inner button.
 */
#include "accountscreens/QENButton.h"

#include "account/QENUserCenterConfig.h"
#include "accountscreens/QENImageHelper.h"
#include "platform/ui/Screen.h"

namespace {

const ui::Color kHairline = ui::Color::rgb(0xe3, 0xe3, 0xe3);

std::shared_ptr<ui::View> hairline()
{
    auto line = std::make_shared<ui::View>();
    line->setBackgroundColor(kHairline);
    return line;
}

} // namespace

// An empty action adds no handler, since calling an empty std::function on a tap would throw.
std::shared_ptr<QENButton> QENButton::initWithSytle(
    int style, const std::string& title, double fontSize, std::function<void()> action)
{
    auto view = std::make_shared<QENButton>();
    view->m_style = style;
    auto button = ui::Button::make();
    button->setTitle(title, ui::ControlStateNormal);
    button->titleLabel()->setFont(ui::Font::systemFont(fontSize));
    if (action)
        button->addAction(
            [action = std::move(action)](ui::Control&) { action(); }, ui::ControlEventTouchUpInside);
    view->addSubview(button);
    view->m_button = button;

    const auto& config = QENUserCenterConfig::sharedInstance();
    if (style == 0) {
        button->setTitleColor(config.normalColor, ui::ControlStateNormal);
        button->setTitleColor(config.disableColor, ui::ControlStateDisabled);
        // The same white picture serves the normal and disabled states, so a disabled bar differs
        // by its title colour alone.
        auto white = QENImageHelper::imageWithColor(ui::Color::white(1), { 1, 1 });
        button->setBackgroundImage(white, ui::ControlStateNormal);
        button->setBackgroundImage(white, ui::ControlStateDisabled);
        button->setBackgroundImage(QENImageHelper::imageWithColor(ui::Color::rgb(0xed, 0xed, 0xed), { 1, 1 }),
            ui::ControlStateHighlighted);
        button->addSubview(view->line1());
        button->addSubview(view->line2());
    } else if (style == 1) {
        button->setBackgroundImage(
            QENImageHelper::imageWithColor(config.normalColor, { 1, 1 }), ui::ControlStateNormal);
        button->setBackgroundImage(
            QENImageHelper::imageWithColor(config.highLightColor, { 1, 1 }), ui::ControlStateHighlighted);
        button->setBackgroundImage(
            QENImageHelper::imageWithColor(config.disableColor, { 1, 1 }), ui::ControlStateDisabled);
        button->setTitleColor(ui::Color::white(1), ui::ControlStateNormal);
        button->setTitleColor(ui::Color::rgb(0xbd, 0xbd, 0xbd), ui::ControlStateDisabled);
        button->setCornerRadius(kCornerRadius);
        // The fill is a background image, so it has to be clipped for the rounded corners to show.
        button->setClipsToBounds(true);
    }
    return view;
}

// Style 0 creates both lines through these getters while it is built, and layoutSubviews relies on
// that when it uses them unchecked. For other styles a call makes a line that belongs to no view
// yet.
std::shared_ptr<ui::View> QENButton::line1()
{
    if (!m_line1)
        m_line1 = hairline();
    return m_line1;
}

std::shared_ptr<ui::View> QENButton::line2()
{
    if (!m_line2)
        m_line2 = hairline();
    return m_line2;
}

// The flag is a copy kept for enabled(); disabling the inner button directly would leave it out of
// step.
void QENButton::setEnabled(bool enabled)
{
    m_enabled = enabled;
    m_button->setEnabled(enabled);
}

void QENButton::setButtonTitle(const std::string& title, unsigned state) { m_button->setTitle(title, state); }

// For style 0 at scale 2 a line is 0.5 high, so in a 44-point bar the lower one starts at 43.5 and
// stays inside. For style 1 a width of 320 gives a button of 290, and anything under 30 gives 0
// instead of a negative width.
void QENButton::layoutSubviews()
{
    const ui::Rect area = bounds();
    if (m_style == 0) {
        m_button->setFrame(area);
        // One physical pixel high.
        const double pixel = 1 / ui::Screen::main().scale();
        m_line1->setFrame({ 0, 0, area.width(), pixel });
        m_line2->setFrame({ 0, area.height() - pixel, area.width(), pixel });
    } else if (m_style == 1) {
        m_button->setFrame({ kSideInset, 0, std::max(0.0, area.width() - 2 * kSideInset), area.height() });
    }
}
