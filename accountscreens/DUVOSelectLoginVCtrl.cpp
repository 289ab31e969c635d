/*
 * Offers the ways into an account: the login page, the registration page and a QQ login that runs
 * from here. The first two only push their page. For QQ, qqLoginAction starts the authorization,
 * the SDK answers through one of the tencentDid callbacks, and tencentDidLogin trades the access
 * token for a book-service reply. That reply goes through the same takeEffect and postLoginSuccess
 * as an account login, but with the QQ style.
 */
#include "accountscreens/DUVOSelectLoginVCtrl.h"

#include "account/DUVOApplication.h"
#include "account/QENUserCenterConfig.h"
#include "accountscreens/DUVOBookServiceLogin.h"
#include "accountscreens/DUVOLoginVCtrl.h"
#include "accountscreens/DUVORegisterVCtrl.h"
#include "bookdata/DUVOMKNetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "shell/Commons.h"
#include "shellui/APNotificationCenter.h"
#include "shellui/LoadingIndicator.h"
#include "shellui/NavigationLook.h"

namespace {

constexpr double kChooserRowHeight = 44;
constexpr double kChooserTop = 20;
constexpr double kChooserGap = 15;
constexpr int kChooserToastSeconds = 1;
const std::vector<std::string> kChooserPermissions = { "get_user_info", "get_simple_userinfo", "add_t" };

std::shared_ptr<ui::Button> chooserButton(const std::string& title, const std::string& icon)
{
    auto button = ui::Button::make();
    button->setTitle(title, ui::ControlStateNormal);
    button->setTitleColor(ui::Color::rgb(0x33, 0x33, 0x33), ui::ControlStateNormal);
    button->titleLabel()->setFont(ui::Font::systemFont(16));
    // An empty name means a button without an icon, as the QQ button has, and skips the image
    // lookup.
    if (!icon.empty())
        button->setImage(ui::Image::named(icon), ui::ControlStateNormal);
    // Without the image the button simply has no normal background. The insets keep only the last
    // 2 units on the right from being stretched.
    if (auto background = ui::Image::named("Login_-input_bg_normal"))
        button->setBackgroundImage(background->resizable({ 0, 0, 0, 2 }), ui::ControlStateNormal);
    // The pressed look is a plain fill as wide as the screen and as high as a row, which is the
    // button's size when the page spans the screen.
    button->setBackgroundImage(ui::Image::filled(ui::Color::rgb(185, 185, 185),
                                   { ui::Screen::main().bounds().width(), kChooserRowHeight }),
        ui::ControlStateHighlighted);
    return button;
}

} // namespace

void DUVOSelectLoginVCtrl::viewDidLoad()
{
    DUVOVCtrl::viewDidLoad();
    view()->setBackgroundColor(ui::Color::rgb(0xf2, 0xf2, 0xf2));
    auto& application = DUVOApplication::sharedApplication();
    auto user = application.user();
    // Having no user and having an automatically registered one are treated alike: both see the
    // login title, while a user with an account of their own sees the switch title.
    const bool anonymous = !user || user->is_auto_register != 0;
    NavigationLook::customNavigationTitle(*this, anonymous ? kLoginTitle : kSwitchTitle);
    // A presented chooser has no back button and carries the login title even for a user with an
    // account. This must follow the first title call, because the later one wins.
    if (application.selectLoginStyle() == DUVOApplication::SelectLoginPresented) {
        navigationItem().setLeftBarButtonItems({});
        navigationItem().setHidesBackButton(true);
        NavigationLook::customNavigationTitle(*this, kLoginTitle);
    }

    std::weak_ptr<DUVOSelectLoginVCtrl> weak
        = std::static_pointer_cast<DUVOSelectLoginVCtrl>(shared_from_this());
    m_loginkavoBtn = chooserButton(kAccountLogin, "login_icon_accounts");
    m_loginkavoBtn->addTarget(weak, &DUVOSelectLoginVCtrl::loginAccountAction, ui::ControlEventTouchUpInside);
    // The QQ button sits in a container, so hiding the container hides it and lets the layout
    // close the gap. Whether QQ is installed is asked once, here; a later install shows only on a
    // newly opened page.
    m_qqView = std::make_shared<ui::Control>();
    m_loginQQBtn = chooserButton(kQQLogin, "");
    m_loginQQBtn->addTarget(weak, &DUVOSelectLoginVCtrl::qqLoginAction, ui::ControlEventTouchUpInside);
    m_qqView->addSubview(m_loginQQBtn);
    m_qqView->setHidden(!services::QQOpenPlatform::iphoneQQInstalled());
    m_registerBtn = DUVOBookServiceLogin::formButton(kRegister);
    m_registerBtn->addTarget(weak, &DUVOSelectLoginVCtrl::registerAction, ui::ControlEventTouchUpInside);
    for (const auto& part :
        std::initializer_list<std::shared_ptr<ui::View>> { m_loginkavoBtn, m_qqView, m_registerBtn })
        view()->addSubview(part);
}

void DUVOSelectLoginVCtrl::viewDidLayoutSubviews()
{
    DUVOVCtrl::viewDidLayoutSubviews();
    const double width = view()->bounds().width();
    // y is the top of the next row. With QQ shown the rows start at 20 and 79, y reaches 138 and
    // the register button sits at 153; with QQ hidden, y stays at 79 and the button moves up to
    // 94.
    double y = kChooserTop;
    m_loginkavoBtn->setFrame({ 0, y, width, kChooserRowHeight });
    y += kChooserRowHeight + kChooserGap;
    m_qqView->setFrame({ 0, y, width, kChooserRowHeight });
    m_loginQQBtn->setFrame({ 0, 0, width, kChooserRowHeight });
    if (!m_qqView->isHidden())
        y += kChooserRowHeight + kChooserGap;
    m_registerBtn->setFrame({ kChooserGap, y + kChooserGap, width - 2 * kChooserGap, kChooserRowHeight });
}

void DUVOSelectLoginVCtrl::push(const std::shared_ptr<ui::ViewController>& page)
{
    // Without a navigation controller the tap does nothing.
    if (auto navigation = navigationController())
        navigation->pushViewController(page, true);
}

void DUVOSelectLoginVCtrl::loginAccountAction() { push(std::make_shared<DUVOLoginVCtrl>()); }

void DUVOSelectLoginVCtrl::registerAction() { push(std::make_shared<DUVORegisterVCtrl>()); }

void DUVOSelectLoginVCtrl::qqLoginAction()
{
    // The object is kept in a member because the answer comes after this method has returned and
    // tencentDidLogin reads the token from it. Another tap replaces it with a new one.
    m_tencentOAuth = services::TencentOAuth::initWithAppId(QENUserCenterConfig::appTencentAppID(),
        std::static_pointer_cast<DUVOSelectLoginVCtrl>(shared_from_this()));
    m_tencentOAuth->authorize(kChooserPermissions, false);
}

void DUVOSelectLoginVCtrl::tencentDidLogin()
{
    // A missing object, a missing token and an empty token all end in the same short message, and
    // no request is sent.
    const auto token = m_tencentOAuth ? m_tencentOAuth->accessToken() : std::nullopt;
    if (!token || token->empty()) {
        APNotificationCenter::showMessage(kNoOpenId, kChooserToastSeconds);
        return;
    }
    // Without a network the reachability test has shown its own message.
    if (!Commons::isNetworkReachability())
        return;
    auto loading = LoadingIndicator::show();
    std::weak_ptr<DUVOSelectLoginVCtrl> weak
        = std::static_pointer_cast<DUVOSelectLoginVCtrl>(shared_from_this());
    // The block owns the loading indicator, so it is ended even if the page has closed meanwhile,
    // and before an alert can appear. replyTo is not used, as its closed-page path would store the
    // account style instead of QQ.
    DUVOMKNetworkAPIClient::sharedClient().startPublicRequest(
        DUVORequest::qqLogin(*token), [weak, loading](std::shared_ptr<DUVOResponse> response) {
            loading->end();
            if (auto page = weak.lock()) {
                page->qqLoginReplied(*response);
                return;
            }
            if (response->retCode() == 1) {
                DUVOBookServiceLogin::takeEffect(*response, DUVOApplication::LoginStyleQQ);
                DUVOBookServiceLogin::postLoginSuccess();
            }
        });
}

void DUVOSelectLoginVCtrl::qqLoginReplied(const DUVOResponse& response)
{
    // After a refusal the chooser stays open, so the user can pick another way or try again.
    if (response.retCode() != 1) {
        DUVOBookServiceLogin::alert(
            DUVOBookServiceLogin::failureText(DUVOBookServiceLogin::kLoginFailed, response));
        return;
    }
    DUVOBookServiceLogin::takeEffect(response, DUVOApplication::LoginStyleQQ);
    auto navigation = navigationController();
    // Closing depends on whether the navigation controller really is presented, not on
    // selectLoginStyle as on the login page. A presented stack is dismissed and also taken back to
    // its root; a pushed one is only taken back.
    if (navigation && navigation->presentingViewController())
        navigation->presentingViewController()->dismissViewController(true);
    if (navigation)
        navigation->popToRootViewController(true);
    DUVOBookServiceLogin::postLoginSuccess();
}

void DUVOSelectLoginVCtrl::tencentDidNotLogin(bool cancelled)
{
    // Nothing was changed before this point, so a cancelled or failed authorization needs only a
    // message and leaves the current user as it was.
    APNotificationCenter::showMessage(cancelled ? kCancelled : kFailed, kChooserToastSeconds);
}

void DUVOSelectLoginVCtrl::tencentDidNotNetWork()
{
    APNotificationCenter::showMessage(kNoNetwork, kChooserToastSeconds);
}
