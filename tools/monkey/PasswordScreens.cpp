// The password and binding screens of the account module, each pushed on the
// shelf tab's stack as its entry would push it; the binding screens act for
// a user logged in to the stand-in account service with a bound phone.
#include "account/QENUserCenterNetwork.h"
#include "account/QENUserInfo.h"
#include "accountscreens/QENBondCodeViewController.h"
#include "accountscreens/QENBondViewController.h"
#include "accountscreens/QENBondedViewController.h"
#include "accountscreens/QENCheckMethodViewController.h"
#include "accountscreens/QENChooseWayViewController.h"
#include "accountscreens/QENEditPasswordViewController.h"
#include "accountscreens/QENNoResultViewController.h"
#include "accountscreens/QENRecoverCheckCodeViewController.h"
#include "accountscreens/QENRecoverPasswordHomeViewController.h"
#include "accountscreens/QENResetPasswordViewController.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "tools/monkey/MonkeyScreen.h"
#include "tools/monkey/Stage.h"

#include <functional>

namespace monkey {

namespace {

    using Make = std::function<std::shared_ptr<ui::ViewController>()>;

    // Some bound values for the screens that show them; the service answers for
    // whatever account the cookie names.
    void giveTheUserValues()
    {
        // This writes to the shared user record, not to a copy, so the values stay there after the
        // screen that needed them is gone.
        auto& info = QENUserInfo::sharedInstance();
        info.phone = "13800138000";
        info.email = "reader@example.com";
        info.emailStatus = 0;
    }

    // Builds one entry around a controller class. Screen is the type that both open and isShown
    // look for on top of the shelf tab, and make is stored and run only when open has to push, so
    // registering the entry creates no controller. The type make returns must be a Screen or
    // derive from it, or isShown will answer false right after the push.
    template <class Screen> MonkeyScreen passwordScreen(const char* name, const char* what, Make make)
    {
        return {
            name,
            what,
            [make](Stage& stage) -> std::optional<std::string> {
                // With a Screen already on top, open succeeds at once: no second one is stacked
                // over it and the user values are not written again.
                if (std::dynamic_pointer_cast<Screen>(stage.topOfTab(Stage::kShelfTab)))
                    return std::nullopt;
                // The shelf tab has to be showing before the push; if it can't be shown, its error
                // is handed on and nothing is pushed.
                if (auto failure = stage.showTab(Stage::kShelfTab))
                    return failure;
                // Done before make() runs, so a screen that reads the user record while being
                // built or shown finds the phone and e-mail there.
                giveTheUserValues();
                stage.tabNavigation(Stage::kShelfTab)->pushViewController(make(), true);
                stage.settle(1);
                return std::nullopt;
            },
            [](Stage& stage) {
                // Only the top controller counts, so a page of another class pushed over this one
                // makes the run count as away.
                return std::dynamic_pointer_cast<Screen>(stage.topOfTab(Stage::kShelfTab)) != nullptr;
            },
            nullptr,
        };
    }

    // Builds a binding screen and sets its kinds before it is pushed. For example,
    // withKinds<QENCheckMethodViewController>(2, 1) calls setBondKind(2), then
    // setNextStepBondKind(1) if the class has that setter.
    template <class Screen> std::shared_ptr<Screen> withKinds(int kind, int next)
    {
        auto screen = std::make_shared<Screen>();
        screen->setBondKind(kind);
        // The test is made at compile time for each Screen. A class without the setter drops the
        // call and next goes unused; a plain if would not compile for it.
        if constexpr (requires { screen->setNextStepBondKind(next); })
            screen->setNextStepBondKind(next);
        return screen;
    }

} // namespace

void addPasswordScreens(std::vector<MonkeyScreen>& all)
{
    all.push_back(passwordScreen<QENRecoverPasswordHomeViewController>("recover-password",
        "password recovery: account, captcha picture, next",
        [] { return std::make_shared<QENRecoverPasswordHomeViewController>(); }));
    // The same address and number that giveTheUserValues stores, so the choice offered agrees with
    // the user record; keep the two in step.
    all.push_back(passwordScreen<QENChooseWayViewController>("choose-way",
        "the recovery's choice of phone or e-mail",
        [] { return QENChooseWayViewController::initWithEmailAddr("reader@example.com", "13800138000"); }));
    all.push_back(passwordScreen<QENRecoverCheckCodeViewController>("recover-code",
        "the recovery's code check with its countdown",
        [] { return QENRecoverCheckCodeViewController::initWithAccountType(0, "13800138000"); }));
    all.push_back(passwordScreen<QENResetPasswordViewController>("reset-password",
        "the new password twice, strength and match marks",
        [] { return QENResetPasswordViewController::initWithAccountType(0, "123456"); }));
    all.push_back(
        passwordScreen<QENNoResultViewController>("recover-none", "no channel: the hot line and its sheet",
            [] { return std::make_shared<QENNoResultViewController>(); }));
    all.push_back(passwordScreen<QENEditPasswordViewController>("edit-password",
        "password change: present password, new one twice",
        [] { return std::make_shared<QENEditPasswordViewController>(); }));
    // Kind 0 gives the phone form of this controller, and the next entry uses kind 1 on the same
    // class for the e-mail form.
    all.push_back(passwordScreen<QENBondViewController>("bind-phone",
        "phone binding: number, code, countdown, help sheet",
        [] { return withKinds<QENBondViewController>(0, 0); }));
    all.push_back(passwordScreen<QENBondViewController>("bind-email",
        "e-mail binding: address, code, mail help", [] { return withKinds<QENBondViewController>(1, 0); }));
    all.push_back(passwordScreen<QENBondedViewController>("bound-phone",
        "the bound phone and its change button", [] { return withKinds<QENBondedViewController>(0, 0); }));
    all.push_back(passwordScreen<QENCheckMethodViewController>("check-method",
        "the re-binding's choice of proving channel",
        [] { return withKinds<QENCheckMethodViewController>(2, 1); }));
    all.push_back(passwordScreen<QENBondCodeViewController>("rebind-code",
        "the re-binding's code check for the bound phone",
        [] { return withKinds<QENBondCodeViewController>(0, 0); }));
}

MONKEY_SCREENS(addPasswordScreens);

} // namespace monkey
