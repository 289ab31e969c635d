/*
 * Shows toasts and loading labels as progress HUDs on the key window and logs each text in one
 * process-wide record. When there is no key window, the indicator becomes a windowless entry with
 * a hide time instead. visibleIndicators() joins these entries with the HUDs really on the window,
 * so both routes read alike.
 */
#include "app/APNotificationCenter.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ProgressHUD.h"

#include <limits>

namespace {

// Without a key window nothing can be shown; the indicators are still kept,
// with their hide times, so what the user would see stays observable.
struct Pending {
    std::string text;
    // In seconds on the run loop's clock; infinity marks a loading label, which does not expire by
    // itself.
    double hideAt;
};

struct Record {
    std::vector<std::string> shown;
    std::vector<Pending> windowless;
};

Record& record()
{
    static Record instance;
    return instance;
}

} // namespace

void APNotificationCenter::showMessage(const std::string& text, int hideAfterSeconds)
{
    record().shown.push_back(text);
    auto window = ui::Application::shared().keyWindow();
    if (!window) {
        record().windowless.push_back({ text, foundation::RunLoop::now() + hideAfterSeconds });
        return;
    }
    auto hud = ui::ProgressHUD::addTo(*window);
    // The shared set-up has to come first: it makes the HUD square, which the toast then undoes.
    showHUD(text, *window, hud);
    hud->setMode(ui::ProgressHUD::Mode::Text);
    hud->setSquare(false);
    hud->hide(true, hideAfterSeconds);
}

void APNotificationCenter::showMessage(const std::string& text)
{
    showMessage(text, kDefaultHideAfterSeconds);
}

void APNotificationCenter::showLoading() { showLoadingMessage(kLoadingText); }

void APNotificationCenter::showLoadingMessage(const std::string& text)
{
    record().shown.push_back(text);
    auto window = ui::Application::shared().keyWindow();
    if (!window) {
        record().windowless.push_back({ text, std::numeric_limits<double>::infinity() });
        return;
    }
    showHUD(text, *window, ui::ProgressHUD::addTo(*window));
}

void APNotificationCenter::showHUD(
    const std::string& text, ui::View& view, const std::shared_ptr<ui::ProgressHUD>& hud)
{
    // A HUD already in the view is not added again and keeps its frame.
    if (hud->superview().get() != &view) {
        hud->setFrame(view.bounds());
        view.addSubview(hud);
    }
    hud->setLabelText(text);
    hud->setDimsBackground(false);
    hud->setSquare(true);
    hud->show(true);
}

void APNotificationCenter::hideLoading()
{
    // Done even when a window exists by now, since entries made before it have no HUD to hide.
    record().windowless.clear();
    if (auto window = ui::Application::shared().keyWindow())
        ui::ProgressHUD::hideAll(*window, true);
}

std::vector<std::string> APNotificationCenter::shownMessages() { return record().shown; }

std::vector<std::string> APNotificationCenter::visibleIndicators()
{
    std::vector<std::string> visible;
    double now = foundation::RunLoop::now();
    // Expired entries are skipped here, not removed: a two-second toast shown at 100 is listed
    // until just before 102.
    for (auto& pending : record().windowless)
        if (now < pending.hideAt)
            visible.push_back(pending.text);
    if (auto window = ui::Application::shared().keyWindow())
        for (auto& hud : ui::ProgressHUD::allOn(*window))
            if (hud->isShowing())
                visible.push_back(hud->labelText());
    return visible;
}

void APNotificationCenter::clearRecord()
{
    // Forgets the log only; HUDs on the window stay up.
    record().shown.clear();
    record().windowless.clear();
}
