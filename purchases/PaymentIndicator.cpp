/*
 * Puts a progress HUD over the key window and hides it at once or after a delay. The HUD pointer
 * stays null when there was no key window, and both end and isShowing test for that, so callers
 * get a usable object either way.
 */
#include "purchases/PaymentIndicator.h"

#include "platform/ui/Application.h"
#include "platform/ui/ProgressHUD.h"
#include "shellui/APNotificationCenter.h"

std::shared_ptr<PaymentIndicator> PaymentIndicator::show()
{
    auto indicator = std::make_shared<PaymentIndicator>();
    if (auto window = ui::Application::shared().keyWindow()) {
        indicator->m_hud = ui::ProgressHUD::addTo(*window);
        APNotificationCenter::showHUD(APNotificationCenter::kLoadingText, *window, indicator->m_hud);
    }
    return indicator;
}

void PaymentIndicator::end(double afterSeconds)
{
    if (!m_hud || !m_hud->isShowing())
        return;
    if (afterSeconds > 0)
        m_hud->hide(true, afterSeconds);
    else
        m_hud->hide(true);
}

bool PaymentIndicator::isShowing() const { return m_hud && m_hud->isShowing(); }
