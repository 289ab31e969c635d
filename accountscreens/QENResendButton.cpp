/*
 * Joins a button to a countdown and turns each tick into a title and an enabled state. The
 * constructor sets the look and the tap handler, start() gives the countdown its tick callback,
 * and finish() ends it early. Ticks and finish() both go through showCount, so either way the
 * button ends in the same state.
 */
#include "accountscreens/QENResendButton.h"

#include "account/QENUserCenterConfig.h"
#include "accountscreens/QENImageHelper.h"

#include <optional>

QENResendButton::QENResendButton(std::function<void()> tapped)
    : m_button(ui::Button::make())
{
    const auto& config = QENUserCenterConfig::sharedInstance();
    m_button->setTitle(kGetCode, ui::ControlStateNormal);
    m_button->titleLabel()->setFont(ui::Font::systemFont(16));
    for (unsigned state : { ui::ControlStateNormal, ui::ControlStateHighlighted, ui::ControlStateDisabled })
        m_button->setTitleColor(ui::Color::white(1), state);
    struct Look {
        ui::Color normal, highlighted, disabled;
    };
    // Stays empty for a style other than 0 or 1, and the button then gets no background images.
    std::optional<Look> look;
    if (config.buttonStyle == 1)
        look = Look { config.normalColor, config.highLightColor, config.disableColor };
    else if (config.buttonStyle == 0)
        look = Look { ui::Color::fromHex(0x4993ee, 1), ui::Color::fromHex(0x2278e2, 1),
            ui::Color::fromHex(0xcacaca, 1) };
    if (look) {
        m_button->setBackgroundImage(QENImageHelper::imageFromColor(look->normal), ui::ControlStateNormal);
        m_button->setBackgroundImage(
            QENImageHelper::imageFromColor(look->highlighted), ui::ControlStateHighlighted);
        m_button->setBackgroundImage(
            QENImageHelper::imageFromColor(look->disabled), ui::ControlStateDisabled);
    }
    m_button->addAction(
        [tapped = std::move(tapped)](ui::Control&) {
            if (tapped)
                tapped();
        },
        ui::ControlEventTouchUpInside);
}

std::string QENResendButton::countdownTitle(int count) { return std::to_string(count) + "秒后重发"; }

void QENResendButton::start()
{
    // The countdown belongs to this object, which the screen owns; the tick
    // reaches the button through a weak pointer so a late tick does nothing.
    std::weak_ptr<ui::Button> weak = m_button;
    m_countdown.start(kStart, true, [weak](int count) {
        if (auto button = weak.lock())
            showCount(*button, count);
    });
}

void QENResendButton::finish()
{
    // Without this check, finishing an idle button would change its first title to "重新获取" before a
    // code was ever asked for.
    if (!m_countdown.isRunning())
        return;
    m_countdown.stop();
    showCount(*m_button, 0);
}

void QENResendButton::showCount(ui::Button& button, int count)
{
    if (count > 0) {
        button.setEnabled(false);
        button.setTitle(countdownTitle(count), ui::ControlStateDisabled);
        return;
    }
    button.setEnabled(true);
    button.setTitle(kGetAgain, ui::ControlStateNormal);
    // The disabled title is replaced too; otherwise a later disabling would bring back the last
    // countdown text, such as "1秒后重发".
    button.setTitle(kGetAgain, ui::ControlStateDisabled);
}
