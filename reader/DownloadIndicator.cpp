/*
 * Ties a progress HUD on the key window to announcements posted for its texts. show creates the
 * HUD; hide or a finish call lets go of it, and later calls no longer touch it. With no key window
 * the texts are still announced, but no HUD is made.
 */
#include "reader/DownloadIndicator.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Window.h"
#include "shellui/APNotificationCenter.h"

namespace {

void announce(const std::string& text)
{
    if (text.empty())
        return;
    foundation::Value info = foundation::Value::object();
    info[APNotificationCenter::kTextKey] = text;
    foundation::NotificationCenter::defaultCenter().post(
        APNotificationCenter::kDidShowNotification, nullptr, std::move(info));
}

} // namespace

std::shared_ptr<DownloadIndicator> DownloadIndicator::show(const std::string& label)
{
    auto indicator = std::make_shared<DownloadIndicator>();
    indicator->m_label = label;
    announce(label);
    if (auto window = ui::Application::shared().keyWindow()) {
        indicator->m_hud = ui::ProgressHUD::addTo(*window);
        APNotificationCenter::showHUD(label, *window, indicator->m_hud);
    }
    return indicator;
}

void DownloadIndicator::hide()
{
    if (m_hud)
        m_hud->hide(true);
    m_hud.reset();
}

void DownloadIndicator::finishWithText(const std::string& text, double seconds)
{
    m_label = text;
    announce(text);
    finishWithCurrentText(seconds);
}

void DownloadIndicator::finishWithCurrentText(double seconds)
{
    if (!m_hud)
        return;
    m_hud->setMode(ui::ProgressHUD::Mode::Text);
    m_hud->setLabelText(m_label);
    m_hud->hide(true, seconds);
    // Letting go of the HUD here keeps a later hide from cutting the text's seconds short.
    m_hud.reset();
}
