// LoginModuleAction is the one way a page asks for a real account: it opens
// the account module's login screen (pushed or presented), hears the
// module's report, copies the account into the session (login style 2),
// closes the screen, runs the caller's block, and has the book service sync
// the account by its cookie. Only when that sync succeeds does it post
// "kLoginSuccessNotification". A failed sync says nothing and is not tried
// again (the next start syncs); an identity the keychain did not keep is
// said, with "重试". An attempt whose module the user closed is dropped with
// its block and screen: a login that lands later is still adopted, but runs
// no block and closes or opens nothing. Main thread only.
#pragma once

#include "account/QENUserCenterProtocol.h"
#include "platform/ui/NavigationController.h"

#include <functional>
#include <memory>

class DUVOResponse;

class LoginModuleAction : public QENUserCenterProtocol {
public:
    using CompleteHandle = std::function<void(bool)>;

    static constexpr const char* kLoginSuccessNotification = "kLoginSuccessNotification";
    static constexpr const char* kRegisterEvent = "login_register";

    static LoginModuleAction& sharedAction();
    // The bridge as the delegate the login screens keep (weakly).
    static std::shared_ptr<LoginModuleAction> sharedDelegate();

    // True while no real account is logged in (login style 0 or 1).
    bool shouldLoginOrRegister() const;
    // Pushes a new login screen; callers set the session's selectLoginStyle to 0 first.
    void loginOrRegisterWithBaseNavigationController(
        const std::shared_ptr<ui::NavigationController>& navigation,
        const std::shared_ptr<ui::ViewController>& baseViewController, bool animate, CompleteHandle handle);
    // Presents a new login screen in a navigation controller of its own;
    // callers set selectLoginStyle to 1 first. `enableBack` changes nothing.
    void loginOrRegisterWithBaseViewController(const std::shared_ptr<ui::ViewController>& viewController,
        bool animate, bool enableBack, CompleteHandle handle);
    // The usual entry of the pages: presents the login screen over the
    // window's root when no real account is logged in, else calls the block at once.
    void gotoLoginOrRegisterWithRootViewControllerCompleteHandler(CompleteHandle handle);

    void loginFinished(const foundation::Value& reply) override;
    bool respondsToLoginFinished() const override { return true; }
    void registerSucceedWithUserName(const std::string& userName, const std::string& password) override;
    bool respondsToRegisterSucceed() const override { return true; }

    void loginFinishSucess(bool success, bool autoBack);
    // The module of `loginScreen` closed without a login: its entry screen
    // left the stack it was pushed on, or its presentation was dismissed.
    // When that is the attempt in progress, its block and screen go (after
    // the current event).
    void loginModuleClosed(std::weak_ptr<ui::ViewController> loginScreen);
    void updateUser();
    void updateProjectionID();

    // The login screen of the attempt in progress, and the page a push returns to.
    std::shared_ptr<ui::ViewController> selectLoginVCtrl() const { return m_selectLoginVCtrl; }
    std::shared_ptr<ui::ViewController> baseViewController() const { return m_baseViewController.lock(); }
    bool hasPendingLoginAction() const { return static_cast<bool>(m_loginAction); }

private:
    LoginModuleAction() = default;
    std::shared_ptr<ui::ViewController> makeLoginScreen();
    void syncAccount();
    void syncResponse(const DUVOResponse& response);

    CompleteHandle m_loginAction;
    std::shared_ptr<ui::ViewController> m_selectLoginVCtrl;
    // The page's stack owns it; a page gone from its stack is no page to return to.
    std::weak_ptr<ui::ViewController> m_baseViewController;
};
