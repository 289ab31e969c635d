/*
 * Supplies the parts of a code check that depend on the bond kind: the title and masked address,
 * the request that sends the code, the request that checks it, and the screen that follows. The
 * project id and the user's cookie are read from the shared configuration and user information for
 * each request.
 */
#include "accountscreens/QENBondCodeViewController.h"

#include "account/QENUserCenterConfig.h"
#include "account/QENUserInfo.h"
#include "accountscreens/QENAccountMask.h"
#include "accountscreens/QENBondViewController.h"
#include "accountscreens/QENNavigationItem.h"

void QENBondCodeViewController::describe()
{
    const auto& config = QENUserCenterConfig::sharedInstance();
    const auto& info = QENUserInfo::sharedInstance();
    if (m_bondKind == 0) {
        QENNavigationItem::customNavigationTitle(navigationItem(), "绑定手机", 17, config.navTitleColor);
        descriptionLabel()->setText("已绑定手机：" + QENAccountMask::phone(info.phone.value_or("")));
    } else if (m_bondKind == 1) {
        QENNavigationItem::customNavigationTitle(navigationItem(), "绑定邮箱", 17, config.navTitleColor);
        descriptionLabel()->setText("已绑定邮箱：" + QENAccountMask::email(info.email.value_or("")));
    }
}

bool QENBondCodeViewController::sendCode(Replied replied, Failed failed)
{
    const auto& project = QENUserCenterConfig::sharedInstance().projectionID;
    const auto& cookie = QENUserInfo::sharedInstance().cookie;
    // The callbacks are moved only into the branch taken. For a kind other than 0 or 1 nothing is
    // sent, neither callback runs, and false is the only sign of it.
    if (m_bondKind == 0)
        QENUserCenterNetwork::sendBondedMobileVerificationCodeWithProjectId(
            project, cookie, std::move(replied), std::move(failed));
    else if (m_bondKind == 1)
        QENUserCenterNetwork::sendBondedEmailVerificationCodeWithProjectId(
            project, cookie, std::move(replied), std::move(failed));
    else
        return false;
    return true;
}

bool QENBondCodeViewController::checkCode(const std::string& code, Replied replied, Failed failed)
{
    const auto& project = QENUserCenterConfig::sharedInstance().projectionID;
    const auto& cookie = QENUserInfo::sharedInstance().cookie;
    if (m_bondKind == 0)
        QENUserCenterNetwork::checkBondedMobileVerificationCodeWithProjectId(
            project, code, cookie, std::move(replied), std::move(failed));
    else if (m_bondKind == 1)
        QENUserCenterNetwork::checkBondedEmailVerificationCodeWithProjectId(
            project, code, cookie, std::move(replied), std::move(failed));
    else
        return false;
    return true;
}

void QENBondCodeViewController::accepted(const std::string& code)
{
    auto next = std::make_shared<QENBondViewController>();
    next->setDelegate(delegate());
    if (m_bondKind == 0) {
        // The check type records what was just proved, for the next screen's requests. After a
        // phone check, going on to an e-mail gives check type 0 with bond kind 1; staying with the
        // phone gives 2 with 0. An e-mail check leads to another e-mail, with 1 and 1.
        next->setCheckType(m_nextStepBondKind == 1 ? 0 : 2);
        next->setBondKind(m_nextStepBondKind == 1 ? 1 : 0);
    } else {
        next->setBondKind(1);
        next->setCheckType(1);
    }
    // Set before the push, like the kinds above: the next screen reads its kind while loading and
    // sends this code along when it asks for a code to a new address.
    next->setTempVerificationCode(code);
    push(next);
}
