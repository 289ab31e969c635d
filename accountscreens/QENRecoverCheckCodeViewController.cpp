/*
 * Supplies the steps of a QENCodeCheckScreen for account recovery: the wording, the two requests
 * and the page that follows. m_type picks the channel for sending and checking alike, and both
 * requests read projectionID from the shared config at the moment of the call, so it has to stay
 * the same between them.
 */
#include "accountscreens/QENRecoverCheckCodeViewController.h"

#include "account/QENUserCenterConfig.h"
#include "accountscreens/QENAccountMask.h"
#include "accountscreens/QENNavigationItem.h"
#include "accountscreens/QENResetPasswordViewController.h"

std::shared_ptr<QENRecoverCheckCodeViewController> QENRecoverCheckCodeViewController::initWithAccountType(
    int type, const std::string& text)
{
    return std::make_shared<QENRecoverCheckCodeViewController>(type, text);
}

QENRecoverCheckCodeViewController::QENRecoverCheckCodeViewController(int type, std::string text)
    : m_type(type)
    , m_accountText(std::move(text))
{
}

const char* QENRecoverCheckCodeViewController::channel(int type) { return type == 0 ? "phone" : "email"; }

void QENRecoverCheckCodeViewController::describe()
{
    const auto& config = QENUserCenterConfig::sharedInstance();
    // m_accountText serves this masked label alone and goes into no request. A type other than 0
    // or 1 leaves title and label as they were.
    if (m_type == 0) {
        QENNavigationItem::customNavigationTitle(navigationItem(), "手机验证", 17, config.navTitleColor);
        descriptionLabel()->setText("已绑定手机：" + QENAccountMask::phone(m_accountText));
    } else if (m_type == 1) {
        QENNavigationItem::customNavigationTitle(navigationItem(), "邮箱验证", 17, config.navTitleColor);
        descriptionLabel()->setText("邮箱地址：" + QENAccountMask::email(m_accountText));
    }
}

bool QENRecoverCheckCodeViewController::sendCode(Replied replied, Failed failed)
{
    QENUserCenterNetwork::sendMessageTo(channel(m_type), QENUserCenterConfig::sharedInstance().projectionID,
        std::move(replied), std::move(failed));
    return true;
}

bool QENRecoverCheckCodeViewController::checkCode(const std::string& code, Replied replied, Failed failed)
{
    // The channel has to be the one the code was sent through; both calls derive it from m_type,
    // which is set at construction.
    QENUserCenterNetwork::checkCode(code, QENUserCenterConfig::sharedInstance().projectionID, channel(m_type),
        std::move(replied), std::move(failed));
    return true;
}

void QENRecoverCheckCodeViewController::accepted(const std::string& code)
{
    auto next = QENResetPasswordViewController::initWithAccountType(m_type, code);
    // Handed over before the push, so the reset page has its delegate by the time it is shown.
    next->setDelegate(delegate());
    push(next);
}
