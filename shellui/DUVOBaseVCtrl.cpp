/*
 * Gives the app's base pages their navigation bar and their way out. Each viewDidLoad sets up the
 * bar with a button bound to the page's back() or dismiss(). The back() methods share
 * dismissOrPop, which either dismisses what presentedAncestor finds or pops the stack;
 * BaseBookViewController posts a notification instead. The rotation answers read the lock setting
 * on every call, and DUVOBaseNavCtrl passes the question to its top page.
 */
#include "shellui/DUVOBaseVCtrl.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "shellui/NavigationLook.h"
#include "shellui/WeakCall.h"

namespace {

constexpr const char* kLockScreenKey = "LockScreen";

// The page itself or the container above it that was presented, if any.
std::shared_ptr<ui::ViewController> presentedAncestor(ui::ViewController& page)
{
    // Climbs from the page through its parents, so a page inside a presented navigation stack can
    // yield the stack's controller. shared_from_this needs the page to be owned by a shared_ptr.
    for (auto c = page.shared_from_this(); c; c = c->parentViewController())
        if (c->presentingViewController())
            return c;
    return nullptr;
}

bool isPresented(ui::ViewController& page) { return presentedAncestor(page) != nullptr; }

// Presented pages are dismissed, pages of a stack popped; anything else stays.
void dismissOrPop(ui::ViewController& page, bool dismiss)
{
    if (dismiss) {
        if (auto presented = presentedAncestor(page))
            presented->dismissViewController(true);
        return;
    }
    if (auto* nav = page.navigationController())
        nav->popViewController(true);
}

} // namespace

void DUVOBaseVCtrl::viewDidAppear(bool animated)
{
    ui::ViewController::viewDidAppear(animated);
    m_animating = false;
}

void DUVOBaseVCtrl::viewDidDisappear(bool animated)
{
    ui::ViewController::viewDidDisappear(animated);
    m_animating = false;
}

void DUVOVCtrl::viewDidLoad()
{
    DUVOBaseVCtrl::viewDidLoad();
    // back is virtual, and a call through the member pointer still reaches a subclass's own
    // version.
    NavigationLook::setNavigationDeruRavaStyle(*this, weakCall(weakPage(*this), &DUVOVCtrl::back));
}

void DUVOVCtrl::back() { dismissOrPop(*this, isPresented(*this) && !isLoginOrRegisterPage()); }

void RCBaseViewController::viewDidLoad()
{
    DUVOBaseVCtrl::viewDidLoad();
    view()->setBackgroundColor(ui::Color::white(1));
    NavigationLook::setNavigationDeruRavaStyle(*this, weakCall(weakPage(*this), &RCBaseViewController::back));
}

void RCBaseViewController::back() { dismissOrPop(*this, isPresented(*this)); }

bool RCBaseViewController::shouldAutorotate() const
{
    return !foundation::UserDefaults::standard().boolForKey(kLockScreenKey);
}

bool RCBaseViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const
{
    // Locked, only the status bar's orientation passes: Portrait yes, LandscapeLeft no. Unlocked,
    // both pass and PortraitUpsideDown alone is refused.
    if (foundation::UserDefaults::standard().boolForKey(kLockScreenKey))
        return orientation == statusBarOrientation();
    return orientation != InterfaceOrientation::PortraitUpsideDown;
}

void BaseBookViewController::viewDidLoad()
{
    DUVOBaseVCtrl::viewDidLoad();
    view()->setBackgroundColor(ui::Color::white(1));
    NavigationLook::customNavigationCloseButton(*this, "", "",
        weakCall(weakPage(*this), &BaseBookViewController::dismiss), 0, "", 16, "#252525", "#9dbae3");
    if (auto* nav = navigationController()) {
        nav->navigationBar()->setTranslucent(false);
        nav->navigationBar()->setBarTintColor(NavigationLook::barColor());
    }
}

void BaseBookViewController::dismiss()
{
    // Nothing here closes the page; that is left to whoever observes the notification.
    foundation::NotificationCenter::defaultCenter().post(kDismissBookNotification);
}

// The class does not derive from DUVOBaseVCtrl, so the bar set-up is repeated here and there is no
// animating flag.
void DUVOTableViewController::viewDidLoad()
{
    ui::TableViewController::viewDidLoad();
    NavigationLook::setNavigationDeruRavaStyle(
        *this, weakCall(weakPage(*this), &DUVOTableViewController::back));
}

void DUVOTableViewController::back() { dismissOrPop(*this, isPresented(*this)); }

std::shared_ptr<DUVOBaseNavCtrl> DUVOBaseNavCtrl::make(std::shared_ptr<ui::ViewController> root)
{
    auto nav = std::make_shared<DUVOBaseNavCtrl>();
    // A null root is skipped, so no null page enters the stack.
    if (root)
        nav->setViewControllers({ std::move(root) }, false);
    return nav;
}

void DUVOBaseNavCtrl::pushViewController(const std::shared_ptr<ui::ViewController>& controller, bool animated)
{
    ui::NavigationController::pushViewController(controller, animated);
}

bool DUVOBaseNavCtrl::shouldAutorotate() const
{
    auto top = topViewController();
    // dynamic_cast of a null pointer gives null, so an empty stack and pages of other classes both
    // answer true.
    if (auto* page = dynamic_cast<RCBaseViewController*>(top.get()))
        return page->shouldAutorotate();
    return true;
}
