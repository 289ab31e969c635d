/*
 * Shows two masked account values and opens the code check for the one tapped. The card knows only
 * masked text and reports a tag, which selectBtn turns back into the full value and its account
 * type. The delegate is read at the moment of selection, so it has to be set before a row is
 * tapped.
 */
#include "accountscreens/QENChooseWayViewController.h"

#include "account/QENUserCenterConfig.h"
#include "accountscreens/QENAccountMask.h"
#include "accountscreens/QENNavigationItem.h"
#include "accountscreens/QENRecoverCheckCodeViewController.h"
#include "platform/ui/NavigationController.h"
#include "shellui/WeakCall.h"

// Both parameters are strings, so exchanged arguments would compile and put each value in the
// wrong row.
std::shared_ptr<QENChooseWayViewController> QENChooseWayViewController::initWithEmailAddr(
    const std::string& email, const std::string& mobile)
{
    return std::make_shared<QENChooseWayViewController>(email, mobile);
}

QENChooseWayViewController::QENChooseWayViewController(std::string email, std::string mobile)
    : m_email(std::move(email))
    , m_mobile(std::move(mobile))
{
}

void QENChooseWayViewController::viewDidLoad()
{
    QENBaseViewController::viewDidLoad();
    const auto& config = QENUserCenterConfig::sharedInstance();
    QENNavigationItem::customNavigationTitle(navigationItem(), kTitle, 17, config.navTitleColor);
    std::weak_ptr<QENChooseWayViewController> weak
        = std::static_pointer_cast<QENChooseWayViewController>(shared_from_this());
    m_inputAreaView = QENChoiceCard::make(weakCall(weak, &QENChooseWayViewController::selectBtn));
    view()->addSubview(m_inputAreaView);
    m_inputAreaView->setTexts(
        "选择手机：" + QENAccountMask::phone(m_mobile), "选择邮箱：" + QENAccountMask::email(m_email));
}

void QENChooseWayViewController::viewDidLayoutSubviews()
{
    QENBaseViewController::viewDidLayoutSubviews();
    m_inputAreaView->setFrame({ 0, 13, view()->bounds().width(), QENChoiceCard::kHeight });
}

void QENChooseWayViewController::selectBtn(int tag)
{
    // Stops unknown tags here, since the two-way choice below would treat them as e-mail.
    if (tag != QENChoiceCard::kPhoneTag && tag != QENChoiceCard::kEmailTag)
        return;
    m_inputAreaView->mark(tag);
    // Type and value must come from the same row: 0 goes with the phone, 1 with the e-mail
    // address.
    auto next = tag == QENChoiceCard::kPhoneTag
        ? QENRecoverCheckCodeViewController::initWithAccountType(0, m_mobile)
        : QENRecoverCheckCodeViewController::initWithAccountType(1, m_email);
    next->setDelegate(m_delegate);
    if (auto* navigation = navigationController())
        navigation->pushViewController(next, true);
}
