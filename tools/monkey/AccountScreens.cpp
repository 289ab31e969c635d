// The login and registration screens: the account module's, as the login
// bridge opens them (presented over the root) or pushed on the shelf's stack
// as the screens before them push them, and the app's own chooser, login and
// register pages on the book service.
#include "account/session/LoginModuleAction.h"
#include "accountscreens/DUVOLoginVCtrl.h"
#include "accountscreens/DUVORegisterVCtrl.h"
#include "accountscreens/DUVOSelectLoginVCtrl.h"
#include "accountscreens/QENCheckIdentifyingCodeViewController.h"
#include "accountscreens/QENCopyrightStatementViewController.h"
#include "accountscreens/QENInputMobileNumberViewController.h"
#include "accountscreens/QENLoginViewController.h"
#include "accountscreens/QENMessageVerifyViewController.h"
#include "accountscreens/QENOtherLoginViewController.h"
#include "accountscreens/QENSetLoginPasswordViewController.h"
#include "accountscreens/QENSwipeLoginViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "tools/monkey/MonkeyScreen.h"
#include "tools/monkey/Stage.h"

namespace monkey {

namespace {

    // A page pushed on the shelf's stack by `make`.
    template <class Page>
    MonkeyScreen pushedPage(std::string name, std::string what, std::function<std::shared_ptr<Page>()> make)
    {
        // The values are positional: the name, the description, a way to open the page that
        // returns an error text or nullopt on success, a test whether the page is showing, and a
        // last slot these pages leave null.
        return {
            std::move(name),
            std::move(what),
            [make](Stage& stage) -> std::optional<std::string> {
                // A page already on top counts as opened, so opening twice in a row pushes no
                // second copy. A Page buried under another controller is not looked for, and a
                // fresh one goes on top of it.
                if (std::dynamic_pointer_cast<Page>(stage.topOfTab(Stage::kShelfTab)))
                    return std::nullopt;
                // The stack pushed on is the shelf tab's, so that tab has to be shown first; its
                // failure text goes back unchanged and nothing is pushed.
                if (auto failure = stage.showTab(Stage::kShelfTab))
                    return failure;
                // make runs at the push, not when the list of screens is built, so registering a
                // screen creates no controller.
                stage.tabNavigation(Stage::kShelfTab)->pushViewController(make(), true);
                // The push is animated, so the stage is settled before success is reported.
                stage.settle(1);
                return std::nullopt;
            },
            [](Stage& stage) {
                return std::dynamic_pointer_cast<Page>(stage.topOfTab(Stage::kShelfTab)) != nullptr;
            },
            nullptr,
        };
    }

    template <class Page> MonkeyScreen pushedPage(std::string name, std::string what)
    {
        // For pages that need no arguments; the others pass their own factory to the overload
        // above.
        return pushedPage<Page>(std::move(name), std::move(what), [] { return std::make_shared<Page>(); });
    }

    // The navigation stack the login bridge presented over the window's root, if any.
    std::shared_ptr<ui::NavigationController> presentedLogin()
    {
        // Without a key window the walk starts at null and the function returns null, the same
        // answer as for a window with no login over it.
        auto window = ui::Application::shared().keyWindow();
        for (auto page = window ? window->rootViewController() : nullptr; page;
             page = page->presentedViewController()) {
            auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(page);
            // The emptiness test guards front() below. The continue still takes the loop's step,
            // so the search goes on to whatever this controller presents.
            if (!navigation || navigation->viewControllers().empty())
                continue;
            // The bottom of the stack is tested, not the top, so the login still counts as open
            // after it has pushed its SMS or registration page.
            if (std::dynamic_pointer_cast<QENLoginViewController>(navigation->viewControllers().front()))
                return navigation;
        }
        return nullptr;
    }

} // namespace

// Appends to the list and leaves earlier entries alone. The lambdas keep no reference to the
// vector, so it may grow or move afterwards.
void addAccountScreens(std::vector<MonkeyScreen>& all)
{
    // Written out rather than made by pushedPage, because this screen is presented over the root
    // and is found by presentedLogin, not on the shelf's stack.
    all.push_back({
        "login",
        "the login screen as the login bridge presents it, and what it opens (SMS, registration, other "
        "login)",
        [](Stage& stage) -> std::optional<std::string> {
            if (presentedLogin())
                return std::nullopt;
            if (auto failure = stage.showTab(Stage::kShelfTab))
                return failure;
            // Asked before the bridge is called, so that a logged-in account gives its own message
            // instead of the general one about a screen that did not open.
            if (!LoginModuleAction::sharedAction().shouldLoginOrRegister())
                return std::string("a real account is logged in: the login bridge opens nothing");
            // The handler is null, so nothing here hears how the login ends; whether it opened is
            // judged below by looking for the presented stack.
            LoginModuleAction::sharedAction().gotoLoginOrRegisterWithRootViewControllerCompleteHandler(
                nullptr);
            stage.settle(1);
            return presentedLogin() ? std::nullopt
                                    : std::optional<std::string>("the login screen did not open");
        },
        [](Stage&) { return presentedLogin() != nullptr; },
        nullptr,
    });
    all.push_back(pushedPage<QENSwipeLoginViewController>(
        "login-tabbed", "the tabbed login: SMS and account tabs, the slide switch"));
    all.push_back(pushedPage<QENMessageVerifyViewController>(
        "sms-login", "the SMS login's mobile-number page with its agreement line"));
    all.push_back(pushedPage<QENInputMobileNumberViewController>(
        "register-phone", "the registration's mobile-number page"));
    all.push_back(pushedPage<QENCheckIdentifyingCodeViewController>("sms-code",
        "the SMS-code step for a new number: code, countdown, captcha dialog",
        [] { return QENCheckIdentifyingCodeViewController::initWithPhoneNumber("13700137000"); }));
    all.push_back(pushedPage<QENSetLoginPasswordViewController>("set-password",
        "the set-password step of a registration",
        [] { return QENSetLoginPasswordViewController::initWithPhoneNumber("13700137000", "123456"); }));
    all.push_back(
        pushedPage<QENOtherLoginViewController>("other-login", "any account name and password, and QQ"));
    // Title and text are set inside the factory, so the page already has both when it is pushed.
    all.push_back(pushedPage<QENCopyrightStatementViewController>("agreement", "the agreement text", [] {
        auto page = std::make_shared<QENCopyrightStatementViewController>();
        page->setNavTitle(std::string("服务协议"));
        page->setContent(std::string("本协议是您与本应用之间的约定。\n\n第一条 ……"));
        return page;
    }));
    all.push_back(pushedPage<DUVOSelectLoginVCtrl>("select-login", "the app's own login chooser"));
    all.push_back(pushedPage<DUVOLoginVCtrl>("book-login", "the app's own login page on the book service"));
    all.push_back(
        pushedPage<DUVORegisterVCtrl>("book-register", "the app's own register page with its image captcha"));
}

MONKEY_SCREENS(addAccountScreens);

} // namespace monkey
