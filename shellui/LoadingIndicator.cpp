/*
 * Puts a progress HUD on a view and ties its life to a LoadingIndicator object. show() and
 * showOver() choose the view; showOn() adds the HUD and has APNotificationCenter set it up. Hiding
 * goes through end(), called by the holder or else by the destructor.
 */
#include "shellui/LoadingIndicator.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "shellui/APNotificationCenter.h"

std::shared_ptr<LoadingIndicator> LoadingIndicator::show(const std::string& text)
{
    // Told like the global loading call's, for whoever watches what is shown.
    foundation::Value info = foundation::Value::object();
    info[APNotificationCenter::kTextKey] = text;
    foundation::NotificationCenter::defaultCenter().post(
        APNotificationCenter::kDidShowNotification, nullptr, info);
    if (auto window = ui::Application::shared().keyWindow())
        return showOn(*window, text);
    // Without a window the caller still gets an object, one with no HUD, on which end() and
    // isShowing() work as usual.
    return std::make_shared<LoadingIndicator>();
}

std::shared_ptr<LoadingIndicator> LoadingIndicator::showOver(
    ui::ViewController& page, const std::string& text)
{
    auto* navigation = page.navigationController();
    return showOn(navigation ? *navigation->view() : *page.view(), text);
}

std::shared_ptr<LoadingIndicator> LoadingIndicator::showOn(ui::View& view, const std::string& text)
{
    auto indicator = std::make_shared<LoadingIndicator>();
    indicator->m_hud = ui::ProgressHUD::addTo(view);
    APNotificationCenter::showHUD(text, view, indicator->m_hud);
    return indicator;
}

// An end already asked for (perhaps later) stands.
LoadingIndicator::~LoadingIndicator()
{
    // After end(2) the release must not cut the two seconds short, which a second end() here would
    // do.
    if (!m_ended)
        end();
}

void LoadingIndicator::end(double afterSeconds)
{
    m_ended = true;
    // The HUD may already have been hidden by other means, such as a hideLoading() for the whole
    // window.
    if (!m_hud || !m_hud->isShowing())
        return;
    if (afterSeconds > 0)
        m_hud->hide(true, afterSeconds);
    else
        m_hud->hide(true);
}

bool LoadingIndicator::isShowing() const { return m_hud && m_hud->isShowing(); }
