/*
 * Sets up the look shared by the account screens and decides how they are left. viewDidLoad
 * colours the page and bar from the configuration and installs a back button that calls the
 * virtual back(), so a subclass can change what leaving means. Messages are shown over the view
 * and remove themselves after a time that grows with their length.
 */
#include "accountscreens/QENBaseViewController.h"

#include "account/QENUserCenterConfig.h"
#include "accountscreens/QENImageHelper.h"
#include "accountscreens/QENNavigationItem.h"
#include "platform/foundation/Unicode.h"
#include "platform/ui/NavigationController.h"
#include "shellui/WeakCall.h"

void QENBaseViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::fromHex(0xf2f2f2, 1));
    const auto& config = QENUserCenterConfig::sharedInstance();
    // A screen outside a navigation stack has no bar to style.
    if (auto* navigation = navigationController()) {
        navigation->navigationBar()->setTranslucent(false);
        navigation->navigationBar()->setBarTintColor(config.navBarTintColor);
    }
    // The button belongs to the screen's own navigation item, so its action holds the screen
    // weakly to avoid a cycle.
    std::weak_ptr<QENBaseViewController> weakSelf
        = std::static_pointer_cast<QENBaseViewController>(shared_from_this());
    QENNavigationItem::BackButton look;
    look.image = QENImageHelper::imageNamed(config.navBackImage);
    look.highlightImage = QENImageHelper::imageNamed(config.navBackHighlightImage);
    look.backgroundImage = QENImageHelper::imageNamed(config.navBackBackgroundImage);
    look.backgroundHighlightImage = QENImageHelper::imageNamed(config.navBackBackgroundHighlightImage);
    look.action = weakCall(weakSelf, &QENBaseViewController::back);
    look.position = 0;
    look.title = config.showNavBackTitle ? kBackTitle : "";
    look.titleSize = 16;
    look.titleColor = config.navItemTitleColor;
    look.titleHighlightColor = config.navItemTitleHighlightColor;
    QENNavigationItem::customNavigationBackButton(navigationItem(), std::move(look));
}

void QENBaseViewController::back()
{
    // A screen presented, or held at any depth by a stack that was presented,
    // closes that whole presentation: the module leaves in one step.
    if (presentingViewController()) {
        dismissViewController(true);
        return;
    }
    // Finds the nearest presented container and dismisses that one instead of popping a single
    // page.
    for (auto container = parentViewController(); container; container = container->parentViewController()) {
        if (container->presentingViewController()) {
            container->dismissViewController(true);
            return;
        }
    }
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}

double QENBaseViewController::hudSecondsForText(const std::string& text)
{
    // The division is on integers, before the cast: 9 units give 1 second, 25 give 3.
    return 1 + static_cast<double>(foundation::Unicode::toUtf16(text).size() / 10);
}

std::shared_ptr<ui::ProgressHUD> QENBaseViewController::showHUDWithLabelText(const std::string& text)
{
    auto hud = ui::ProgressHUD::addTo(*view());
    hud->setMode(ui::ProgressHUD::Mode::Text);
    hud->setLabelText(text);
    hud->setUserInteractionEnabled(false);
    hud->show(true);
    // The hiding is already scheduled when the caller gets the message back.
    hud->hide(true, hudSecondsForText(text));
    return hud;
}
