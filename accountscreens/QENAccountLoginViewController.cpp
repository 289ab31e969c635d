/*
 * Adds QQ login and a forgotten-password link to the password form. A tap on the QQ button goes to
 * the QQ client or to a web login page, and both routes end in tencentLoginEnded with an access
 * token, which is then exchanged at the account service. m_qqIndicator is the state the steps
 * share: while it is set a login is running, and endQQIndicator clears it on each outcome so that
 * the next one can start.
 */
#include "accountscreens/QENAccountLoginViewController.h"

#include "account/QENUserCenterConfig.h"
#include "account/QENUserCenterNetwork.h"
#include "accountscreens/QENFormLook.h"
#include "accountscreens/QENImageHelper.h"
#include "accountscreens/QENLoginSteps.h"
#include "accountscreens/QENTextInput.h"
#include "platform/foundation/Log.h"
#include "shellui/WeakCall.h"

using foundation::Value;

namespace {

constexpr double kLinksSide = 15;
constexpr double kRemindGap = 16;

} // namespace

void QENAccountLoginViewController::viewDidLoad()
{
    // The base comes first: the label and button hidden below are made in buildLinks and must
    // exist by then.
    QENPasswordLoginViewController::viewDidLoad();
    const auto& config = QENUserCenterConfig::sharedInstance();
    // Without an app id the QQ entry is hidden in any case. With one, it is hidden only when the
    // client is not installed and the configuration asks for hiding; otherwise the web page can
    // still serve the login.
    const bool noQQ = !config.tencentAppID
        || (!services::QQOpenPlatform::iphoneQQInstalled() && config.hideQQloginIconWhenUninstalled);
    m_remindLabel->setHidden(noQQ);
    m_tencentLoginButton->setHidden(noQQ);
}

void QENAccountLoginViewController::buildLinks(ui::View& canvas)
{
    // The buttons hold the page weakly, so their handlers do not keep it alive.
    std::weak_ptr<QENAccountLoginViewController> weak
        = std::static_pointer_cast<QENAccountLoginViewController>(QENBaseViewController::shared_from_this());
    m_remindLabel = std::make_shared<ui::Label>();
    m_remindLabel->setText(kRemind);
    m_remindLabel->setFont(ui::Font::systemFont(14));
    m_remindLabel->setTextColor(ui::Color::rgb(0x66, 0x66, 0x66));
    m_remindLabel->sizeToFit();
    m_tencentLoginButton = ui::Button::make();
    m_tencentLoginButton->setBackgroundImage(
        QENImageHelper::imageNamed("btn-login-QQ"), ui::ControlStateNormal);
    m_tencentLoginButton->addTarget(
        weak, &QENAccountLoginViewController::loginByTencent, ui::ControlEventTouchUpInside);
    m_forgotPasswordButton = QENFormLook::linkButton(
        kForgotPasswordTitle, 14, weakCall(weak, &QENAccountLoginViewController::forgotPassword));
    canvas.addSubview(m_remindLabel);
    canvas.addSubview(m_tencentLoginButton);
    canvas.addSubview(m_forgotPasswordButton);
}

void QENAccountLoginViewController::layoutLinks(const ui::Rect& bounds, const ui::Rect& loginButtonFrame)
{
    const ui::Size remind = m_remindLabel->bounds().size;
    const double top = loginButtonFrame.maxY() + kRemindGap;
    m_remindLabel->setFrame({ kLinksSide, top, remind.width, remind.height });
    // The 22-point icon is centred on the label's line: a label 18 high puts the icon 2 above the
    // label's top.
    m_tencentLoginButton->setFrame({ kLinksSide + remind.width + 2, top + (remind.height - 22) / 2, 22, 22 });
    m_forgotPasswordButton->setFrame(
        QENFormLook::linkFrame({ bounds.width() - kLinksSide - 70, top, 70, remind.height }));
}

std::optional<std::string> QENAccountLoginViewController::accountProblem(const std::string& account) const
{
    if (QENTextInput::isEmptyText(account))
        return std::string(kAccountMissing);
    return std::nullopt;
}

void QENAccountLoginViewController::loginByTencent()
{
    if (!services::QQOpenPlatform::iphoneQQSupportSSOLogin()) {
        auto page = std::make_shared<QENQQLoginViewController>();
        page->setDelegate(std::static_pointer_cast<QENAccountLoginViewController>(
            QENBaseViewController::shared_from_this()));
        pushScreen(page);
        return;
    }
    // Made on first use and kept, because tencentDidLogin reads the token from this object.
    if (!m_tencentOAuth)
        m_tencentOAuth = services::TencentOAuth::initWithAppId(
            QENUserCenterConfig::sharedInstance().tencentAppID.value_or(""),
            std::static_pointer_cast<QENAccountLoginViewController>(
                QENBaseViewController::shared_from_this()));
    m_tencentOAuth->authorize({ "get_user_info" }, false);
}

void QENAccountLoginViewController::tencentDidLogin()
{
    // A missing OAuth object is treated like a missing token and ends in the same message.
    const auto& token = m_tencentOAuth ? m_tencentOAuth->accessToken() : std::nullopt;
    if (token && !token->empty())
        tencentLoginEnded(token);
    else
        showHUDWithLabelText("未能获取access token");
}

void QENAccountLoginViewController::tencentDidNotLogin(bool cancelled)
{
    showHUDWithLabelText(cancelled ? "用户取消登录" : "登录失败");
}

void QENAccountLoginViewController::tencentDidNotNetWork() { showHUDWithLabelText("无网络"); }

void QENAccountLoginViewController::tencentLoginEnded(const std::optional<std::string>& accessToken)
{
    // Only that it ended: the token is a secret.
    foundation::Log::info("QQ login finished");
    if (m_qqIndicator)
        return; // one QQ login at a time
    m_qqIndicator = ui::ProgressHUD::addTo(*view());
    m_qqIndicator->setMode(ui::ProgressHUD::Mode::Text);
    m_qqIndicator->setLabelText(kQQLoggingIn);
    m_qqIndicator->setUserInteractionEnabled(false);
    m_qqIndicator->show(true);
    // Checked after the indicator is up, so that the error replaces its text and endQQIndicator
    // clears it like any other ending.
    if (!accessToken || accessToken->empty()) {
        endQQIndicator(kQQTokenMissing);
        return;
    }
    m_tencentLoginButton->setEnabled(false);
    // The QQ login's and the user information's replies keep the screen until they ran.
    HeldPage held(
        std::static_pointer_cast<QENAccountLoginViewController>(QENBaseViewController::shared_from_this()));
    // Taken before the request goes out and passed to loggedIn with the reply, which ties the
    // reply to this attempt.
    const auto attempt = QENLoginSteps::beginLogin();
    QENUserCenterNetwork::loginWithTencentID(QENUserCenterConfig::sharedInstance().tencentAppID, *accessToken,
        held.reply([attempt](const auto& self, const Value& reply) {
            if (QENLoginSteps::code(reply) == QENUserCenterNetwork::kCodeSuccess) {
                QENLoginSteps::loggedIn(attempt, reply, std::nullopt, self->m_delegate,
                    [self](const std::string& text) { self->showHUDWithLabelText(text); });
            }
            // Runs after success and refusal alike; the reply's own message becomes the
            // indicator's last text.
            self->endQQIndicator(QENLoginSteps::message(reply));
        }),
        held.reply([](const auto& self, const QENUserCenterNetwork::Failure& failure) {
            self->endQQIndicator(failure.message);
        }));
}

void QENAccountLoginViewController::endQQIndicator(const std::string& text)
{
    m_tencentLoginButton->setEnabled(true);
    if (!m_qqIndicator)
        return;
    m_qqIndicator->setLabelText(text);
    m_qqIndicator->hide(true, qqIndicatorSeconds(text));
    // Dropped at once, although the text stays up for its seconds, so a new QQ login need not wait
    // for it to fade.
    m_qqIndicator = nullptr;
}
