/*
 * Puts a two-row choice card under a title and turns a tapped row into a pushed code page. The
 * kind held in m_bondKind first selects the title and is then overwritten by the tap, so the
 * pushed page receives the channel the user chose. The card is built in viewDidLoad, which must
 * run before layout or a selection touches it.
 */
#include "accountscreens/QENCheckMethodViewController.h"

#include "account/QENUserCenterConfig.h"
#include "account/QENUserInfo.h"
#include "accountscreens/QENAccountMask.h"
#include "accountscreens/QENBondCodeViewController.h"
#include "accountscreens/QENNavigationItem.h"
#include "platform/ui/NavigationController.h"
#include "shellui/WeakCall.h"

void QENCheckMethodViewController::viewDidLoad()
{
    QENBaseViewController::viewDidLoad();
    const auto& config = QENUserCenterConfig::sharedInstance();
    const auto& info = QENUserInfo::sharedInstance();
    std::weak_ptr<QENCheckMethodViewController> weak
        = std::static_pointer_cast<QENCheckMethodViewController>(shared_from_this());
    m_inputAreaView = QENChoiceCard::make(weakCall(weak, &QENCheckMethodViewController::selectBtn));
    view()->addSubview(m_inputAreaView);
    // Read once, at load: 1 and 0 give the binding titles, and other values, such as the initial
    // 2, give the neutral one.
    const char* title = m_bondKind == 1 ? "绑定邮箱" : m_bondKind == 0 ? "绑定手机" : "选择验证方式";
    QENNavigationItem::customNavigationTitle(navigationItem(), title, 17, config.navTitleColor);
    m_inputAreaView->setTexts("选择手机：" + QENAccountMask::phone(info.phone.value_or("")),
        "选择邮箱：" + QENAccountMask::email(info.email.value_or("")));
}

void QENCheckMethodViewController::viewDidLayoutSubviews()
{
    QENBaseViewController::viewDidLayoutSubviews();
    m_inputAreaView->setFrame({ 0, 13, view()->bounds().width(), QENChoiceCard::kHeight });
}

void QENCheckMethodViewController::selectBtn(int tag)
{
    // The kind must be settled before the new page is given it below.
    if (tag == QENChoiceCard::kPhoneTag)
        m_bondKind = 0;
    else if (tag == QENChoiceCard::kEmailTag)
        m_bondKind = 1;
    m_inputAreaView->mark(tag);
    auto next = std::make_shared<QENBondCodeViewController>();
    next->setDelegate(m_delegate);
    next->setBondKind(m_bondKind);
    next->setNextStepBondKind(1);
    if (auto* navigation = navigationController())
        navigation->pushViewController(next, true);
}
