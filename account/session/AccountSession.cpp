/*
 * Keeps the one set of hooks, starts the session from the stored user and puts alerts over the
 * topmost page. The hooks given to install() are looked up again at each use, so quit() and
 * AppUserDataManager see whatever was installed last.
 */
#include "account/session/AccountSession.h"

#include "account/DUVOApplication.h"
#include "account/UserBalance.h"
#include "account/session/UserCurrencyRequest.h"
#include "account/session/UserInfoManager.h"
#include "platform/foundation/Log.h"
#include "platform/ui/AlertController.h"
#include "shellui/PageHelpers.h"

#include <cstdlib>

namespace {

constexpr const char* kAlertTitle = "提示";

} // namespace

SessionHooks& AccountSession::hooks()
{
    static SessionHooks hooks;
    return hooks;
}

void AccountSession::install(SessionHooks installed)
{
    hooks() = std::move(installed);
    // The request's bool is ignored on purpose: UserBalance holds back further re-asks until
    // answered() runs, so it must run after a failure too.
    UserBalance::setReask(
        [](std::function<void()> answered) { UserCurrencyRequest::send([answered](bool) { answered(); }); });
    auto& application = DUVOApplication::sharedApplication();
    if (!application.user())
        application.setUser(UserInfoManager::userInfo());
}

void AccountSession::quit()
{
    if (hooks().quitApplication) {
        hooks().quitApplication();
        return;
    }
    std::exit(0);
}

void AccountSession::showAlert(const std::string& message, std::vector<Button> buttons)
{
    auto top = PageHelpers::currentViewController();
    if (!top) {
        foundation::Log::warning("No window to show the session's alert on");
        return;
    }
    auto alert = ui::AlertController::make(kAlertTitle, message);
    // Only index 0 gets the Cancel style, so a lone button is the cancel one.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        alert->addAction(
            { buttons[i].title, i == 0 ? ui::AlertActionStyle::Cancel : ui::AlertActionStyle::Default,
                std::move(buttons[i].action) });
    }
    top->presentViewController(alert, true);
}
