#include "account/session/LoginModuleAction.h"

#include "account/DUVOApplication.h"
#include "account/QENUserCenterConfig.h"
#include "account/QENUserInfo.h"
#include "account/session/AccountSession.h"
#include "bookdata/DUVOMKNetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Queue.h"
#include "platform/foundation/ValueReading.h"
#include "platform/services/Analytics.h"
#include "platform/ui/Application.h"
#include "stats/VOZivEruva.h"

#include <algorithm>
#include <utility>

namespace {

constexpr const char* kCancel = "取消";
// The login went through but this device did not keep its identity.
constexpr const char* kIdentityNotKept = "登录信息未能保存，请重试";

// The stack a presented login screen comes in: once it is dismissed, the
// module is closed.
class LoginModuleNavigation : public ui::NavigationController {
public:
    void viewDidDisappear(bool animated) override
    {
        ui::NavigationController::viewDidDisappear(animated);
        // A dismissal lets go of its presenter only after this call; a stack
        // covered by a presentation of its own keeps it.
        std::weak_ptr<ViewController> weak = weak_from_this();
        std::weak_ptr<ViewController> root = viewControllers().empty() ? nullptr : viewControllers().front();
        foundation::Queue::main().async([weak, root] {
            auto navigation = weak.lock();
            if (!navigation || !navigation->presentingViewController())
                LoginModuleAction::sharedAction().loginModuleClosed(root);
        });
    }
};

} // namespace

std::shared_ptr<LoginModuleAction> LoginModuleAction::sharedDelegate()
{
    static const std::shared_ptr<LoginModuleAction> action(new LoginModuleAction);
    return action;
}

LoginModuleAction& LoginModuleAction::sharedAction() { return *sharedDelegate(); }

bool LoginModuleAction::shouldLoginOrRegister() const
{
    const auto style = DUVOApplication::sharedApplication().userLoginStyle();
    return style == DUVOApplication::LoginStyleNone || style == DUVOApplication::LoginStyleAnonymous;
}

std::shared_ptr<ui::ViewController> LoginModuleAction::makeLoginScreen()
{
    const auto& make = AccountSession::hooks().makeLoginViewController;
    return make ? make() : nullptr;
}

void LoginModuleAction::loginOrRegisterWithBaseNavigationController(
    const std::shared_ptr<ui::NavigationController>& navigation,
    const std::shared_ptr<ui::ViewController>& baseViewController, bool animate, CompleteHandle handle)
{
    m_selectLoginVCtrl = makeLoginScreen();
    m_baseViewController = baseViewController;
    if (navigation && m_selectLoginVCtrl)
        navigation->pushViewController(m_selectLoginVCtrl, animate);
    m_loginAction = std::move(handle);
}

void LoginModuleAction::loginOrRegisterWithBaseViewController(
    const std::shared_ptr<ui::ViewController>& viewController, bool animate, bool, CompleteHandle handle)
{
    m_selectLoginVCtrl = makeLoginScreen();
    // Over whatever the page already presents (an alert, say), as a screen of its own would be.
    auto presenter = viewController;
    while (presenter && presenter->presentedViewController())
        presenter = presenter->presentedViewController();
    if (presenter && m_selectLoginVCtrl) {
        auto navigation = std::make_shared<LoginModuleNavigation>();
        navigation->setViewControllers({ m_selectLoginVCtrl }, false);
        presenter->presentViewController(navigation, animate);
    }
    m_loginAction = std::move(handle);
}

void LoginModuleAction::gotoLoginOrRegisterWithRootViewControllerCompleteHandler(CompleteHandle handle)
{
    auto window = ui::Application::shared().keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    DUVOApplication::sharedApplication().setSelectLoginStyle(DUVOApplication::SelectLoginPresented);
    if (shouldLoginOrRegister()) {
        loginOrRegisterWithBaseViewController(root, true, true, std::move(handle));
        return;
    }
    if (handle)
        handle(true);
}

void LoginModuleAction::loginFinished(const foundation::Value& reply)
{
    const bool ok = foundation::ValueReading::integerForKey(reply, "code") == 200;
    loginFinishSucess(ok, ok);
}

void LoginModuleAction::registerSucceedWithUserName(const std::string&, const std::string&)
{
    services::Analytics::event(kRegisterEvent);
    VOZivEruva::event(kRegisterEvent);
}

void LoginModuleAction::loginFinishSucess(bool success, bool autoBack)
{
    if (!success)
        return;
    updateUser();
    updateProjectionID();
    // The attempt ends here: its screen leaving below closes no module, and
    // a block that opens a new attempt keeps it.
    auto screen = std::exchange(m_selectLoginVCtrl, nullptr);
    auto action = std::exchange(m_loginAction, nullptr);
    if (autoBack && screen) {
        if (DUVOApplication::sharedApplication().selectLoginStyle()
            == DUVOApplication::SelectLoginPresented) {
            auto presented = screen->navigationController();
            auto presenting = presented ? presented->presentingViewController() : nullptr;
            if (presenting)
                presenting->dismissViewController(true);
        } else if (auto* navigation = screen->navigationController()) {
            const auto& stack = navigation->viewControllers();
            auto base = m_baseViewController.lock();
            if (base && std::find(stack.begin(), stack.end(), base) != stack.end())
                navigation->popToViewController(base.get(), true);
            else
                navigation->popToRootViewController(true);
        }
    }
    if (action)
        action(true);
    syncAccount();
}

void LoginModuleAction::loginModuleClosed(std::weak_ptr<ui::ViewController> loginScreen)
{
    // Later, as the screen that tells may be in the middle of leaving.
    foundation::Queue::main().async([loginScreen] {
        auto& bridge = sharedAction();
        auto screen = loginScreen.lock();
        if (!screen || screen != bridge.m_selectLoginVCtrl)
            return;
        foundation::Log::info("Login module closed without a login");
        bridge.m_loginAction = nullptr;
        bridge.m_selectLoginVCtrl = nullptr;
        bridge.m_baseViewController.reset();
    });
}

void LoginModuleAction::updateUser()
{
    auto& application = DUVOApplication::sharedApplication();
    const auto& info = QENUserInfo::sharedInstance();
    User account = application.user() ? *application.user() : User();
    account.cookie = info.cookie;
    account.username = info.username;
    account.phone = info.phone;
    account.email = info.email;
    account.passid
        = info.passid ? foundation::ValueReading::integerValue(foundation::Value(*info.passid)) : 0;
    account.is_auto_register = 0;
    application.persistentLoginedUserFromUserCenter(account);
    // Logged when not kept; the login itself holds for this run.
    (void)application.setUserLoginStyle(DUVOApplication::LoginStyleAccount);
}

void LoginModuleAction::updateProjectionID()
{
    auto& config = QENUserCenterConfig::sharedInstance();
    config.projectionID = QENUserCenterConfig::appProjectionID();
    config.protocol = QENUserCenterConfig::agreementText(DUVOApplication::kProtocolResource);
    config.statement = QENUserCenterConfig::agreementText(DUVOApplication::kStatementResource);
}

void LoginModuleAction::syncAccount()
{
    auto user = DUVOApplication::sharedApplication().user();
    DUVOMKNetworkAPIClient::sharedClient().startPublicRequest(
        DUVORequest::syncUserInfoWithCookie(user ? user->cookie : std::nullopt),
        [this](std::shared_ptr<DUVOResponse> response) { syncResponse(*response); });
}

void LoginModuleAction::syncResponse(const DUVOResponse& response)
{
    // A failed or refused sync says nothing and is not tried again: the
    // login stays, and the next start syncs the account.
    if (response.retCode() != 1)
        return;
    auto& application = DUVOApplication::sharedApplication();
    // The book service's identity that the keychain did not keep would leave
    // the requests on the earlier one: that is no finished login.
    if (!application.saveDataWithResponse(response)) {
        AccountSession::showAlert(kIdentityNotKept,
            { { kCancel, nullptr }, { AccountSession::kRetry, [this] { syncAccount(); } } });
        return;
    }
    application.setFDUserInfo();
    foundation::NotificationCenter::defaultCenter().post(kLoginSuccessNotification);
}
