/*
 * Hosts two login pages in a tabbed switch view and acts as its data source and delegate. Loading
 * the view creates the switch view and calls createUI, which asks back here for each page and then
 * reports the first tab, so the matching page focuses its field. Password recovery is opened from
 * here with this screen as its delegate, and its result comes back through resetPassword to be
 * passed on to the outer delegate.
 */
#include "accountscreens/QENSwipeLoginViewController.h"

#include "account/QENUserCenterConfig.h"
#include "accountscreens/QENImageHelper.h"
#include "accountscreens/QENNavigationItem.h"
#include "accountscreens/QENRecoverPasswordLink.h"
#include "accountscreens/QENSwipeMobileLoginViewController.h"
#include "platform/ui/NavigationController.h"
#include "shellui/NavigationLook.h"

void QENSwipeLoginViewController::viewDidLoad()
{
    QENBaseViewController::viewDidLoad();
    const auto& config = QENUserCenterConfig::sharedInstance();
    QENNavigationItem::customNavigationTitle(navigationItem(), kTitle, 17, config.navTitleColor);
    if (!config.showLeftBarButtonItem)
        NavigationLook::setLeftBarButtonItem(navigationItem(), nullptr);
    // createUI fills this list through slideSwitchViewViewForTab and then looks up the first tab
    // in it, so it has to be emptied beforehand.
    m_controllers.clear();
    view()->addSubview(slideSwitchView());
    m_slideSwitchView->createUI();
}

void QENSwipeLoginViewController::viewDidLayoutSubviews()
{
    QENBaseViewController::viewDidLayoutSubviews();
    if (m_slideSwitchView)
        m_slideSwitchView->setFrame(view()->bounds());
}

std::shared_ptr<QENSlideSwitchView> QENSwipeLoginViewController::slideSwitchView()
{
    if (m_slideSwitchView)
        return m_slideSwitchView;
    m_slideSwitchView = QENSlideSwitchView::make(view()->bounds());
    auto self
        = std::static_pointer_cast<QENSwipeLoginViewController>(QENBaseViewController::shared_from_this());
    m_slideSwitchView->setDataSource(self);
    m_slideSwitchView->setDelegate(self);
    // The look is set before createUI, which reads it while making the buttons. The image's height
    // of 2 becomes the thickness of the indicator.
    m_slideSwitchView->isAverageTabItem = true;
    m_slideSwitchView->tabItemNormalColor = ui::Color::rgb(0x33, 0x33, 0x33);
    m_slideSwitchView->tabItemSelectedColor = ui::Color::rgb(0x49, 0x96, 0xff);
    // One colour, so stretching the whole picture is what stretching its middle would give.
    m_slideSwitchView->shadowImage
        = QENImageHelper::imageWithColor(ui::Color::rgb(0x49, 0x96, 0xff), ui::Size { 5, 2 });
    return m_slideSwitchView;
}

std::size_t QENSwipeLoginViewController::numberOfTabs(QENSlideSwitchView&) { return 2; }

std::shared_ptr<ui::ViewController> QENSwipeLoginViewController::slideSwitchViewViewForTab(
    QENSlideSwitchView&, std::size_t tab)
{
    std::shared_ptr<ui::ViewController> page;
    if (tab == 0) {
        auto mobile = std::make_shared<QENSwipeMobileLoginViewController>();
        // The pages take the delegate as it is when they are built, so setDelegate has to come
        // before the view loads; a later one reaches resetPassword but not the pages.
        mobile->setDelegate(m_delegate);
        page = mobile;
    } else if (tab == 1) {
        auto other = std::make_shared<QENSwipeOtherLoginViewController>();
        other->setDelegate(m_delegate);
        other->setMDelegate(
            std::static_pointer_cast<QENSwipeLoginViewController>(QENBaseViewController::shared_from_this()));
        page = other;
    } else {
        return nullptr;
    }
    addChildViewController(page);
    // createUI asks for tabs 0 and 1 in order and both give a page, so the index here equals the
    // tab number that slideSwitchViewDidSelectedTab receives.
    m_controllers.push_back(page);
    return page;
}

void QENSwipeLoginViewController::slideSwitchViewDidSelectedTab(QENSlideSwitchView&, std::size_t tab)
{
    // The switch view also reports tab 0 when it has no pages, so the index is checked first.
    if (tab >= m_controllers.size())
        return;
    if (auto mobile = std::dynamic_pointer_cast<QENSwipeMobileLoginViewController>(m_controllers[tab]))
        mobile->didLoadCurrentView();
    else if (auto other = std::dynamic_pointer_cast<QENSwipeOtherLoginViewController>(m_controllers[tab]))
        other->didLoadCurrentView();
}

void QENSwipeLoginViewController::forgotPassword()
{
    std::weak_ptr<QENUserCenterProtocol> self
        = std::static_pointer_cast<QENSwipeLoginViewController>(QENBaseViewController::shared_from_this());
    QENRecoverPasswordLink::open(*this, self);
}

void QENSwipeLoginViewController::resetPassword(const std::string& password)
{
    if (auto* navigation = navigationController()) {
        // A copy of the stack, because popping changes the navigation controller's own list while
        // the loop runs.
        const auto stack = navigation->viewControllers();
        for (const auto& controller : stack) {
            if (dynamic_cast<QENSwipeLoginViewController*>(controller.get()))
                navigation->popToViewController(controller.get(), true);
        }
    }
    // The tabs' fields are left as they were; the new password is not filled in.
    auto target = m_delegate.lock();
    if (target && target->respondsToResetPassword())
        target->resetPassword(password);
}
