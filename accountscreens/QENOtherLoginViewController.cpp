/*
 * Adapts the shared account login form: it sets the title, may drop the left bar button, fills in
 * the last account and opens the password recovery with itself as delegate.
 */
#include "accountscreens/QENOtherLoginViewController.h"

#include "account/QENUserCenterConfig.h"
#include "account/QENUserInfo.h"
#include "accountscreens/QENNavigationItem.h"
#include "accountscreens/QENRecoverPasswordLink.h"
#include "accountscreens/QENTextInput.h"
#include "shellui/NavigationLook.h"

void QENOtherLoginViewController::viewDidLoad()
{
    QENAccountLoginViewController::viewDidLoad();
    const auto& config = QENUserCenterConfig::sharedInstance();
    QENNavigationItem::customNavigationTitle(navigationItem(), kTitle, 17, config.navTitleColor);
    if (!config.showLeftBarButtonItem)
        NavigationLook::setLeftBarButtonItem(navigationItem(), nullptr);
    // The base viewDidLoad must have run by now, since userNameField() is used here.
    const auto& last = QENUserInfo::sharedInstance().lastLoginAccount;
    if (last && !QENTextInput::isValidateMobile(*last))
        userNameField()->setText(*last);
}

void QENOtherLoginViewController::forgotPassword()
{
    // Casting to the full class first lets the pointer convert properly to the protocol, which is
    // a separate base.
    std::weak_ptr<QENUserCenterProtocol> self
        = std::static_pointer_cast<QENOtherLoginViewController>(QENBaseViewController::shared_from_this());
    QENRecoverPasswordLink::open(*this, self);
}

double QENOtherLoginViewController::qqIndicatorSeconds(const std::string& text) const
{
    return text == kQQTokenMissing ? 1 : hudSecondsForText(text);
}
