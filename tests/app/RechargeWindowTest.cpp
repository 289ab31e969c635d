// A recharge in the real GTK window, by real mouse clicks (xdotool) on an X
// server of the test's own: the side menu's recharge shortcut, a coin package
// on the service's recharge page, the payment dialog's confirm button, and the
// new balance in the menu's header. Waits are on the app's state, with a
// generous bound only against a hang.
#include "app/RCBookViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/host/GtkHost.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SideMenuController.h"
#include "platform/ui/TabBarController.h"
#include "purchases/MineRechargeVCtrl.h"
#include "purchases/RechargeSidePages.h"
#include "shelf/DUVOBookshelfViewController.h"
#include "shellui/APNotificationCenter.h"
#include "sidemenu/DUVOLeftSideVCtrl.h"
#include "tests/app/WindowFixture.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

using namespace testsupport;

namespace {

constexpr double kRechargeGuardSeconds = 90; // only against a hang

// The first visible view under `root` that is a `T` and passes `match`.
template <class T> std::shared_ptr<T> findView(ui::View& root, const std::function<bool(T&)>& match)
{
    for (const auto& child : root.subviews()) {
        if (child->isHidden())
            continue;
        if (auto typed = std::dynamic_pointer_cast<T>(child); typed && match(*typed))
            return typed;
        if (auto found = findView<T>(*child, match))
            return found;
    }
    return nullptr;
}

class RechargeWindowTest : public WindowFixture {
protected:
    std::shared_ptr<ui::NavigationController> rootStack() const
    {
        return delegate->rootNavigationController();
    }
    std::shared_ptr<DUVOLeftSideVCtrl> menu() const
    {
        auto side = delegate->sideMenuViewController();
        auto nav = side ? std::dynamic_pointer_cast<ui::NavigationController>(side->leftMenuViewController())
                        : nullptr;
        return nav && !nav->viewControllers().empty()
            ? std::dynamic_pointer_cast<DUVOLeftSideVCtrl>(nav->viewControllers().front())
            : nullptr;
    }
    // Opens the side menu by a click on the shelf's account button.
    void openMenu()
    {
        auto tabs = delegate->bookViewController()->tabBarController();
        auto shelfStack = std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers()[0]);
        ASSERT_TRUE(shelfStack);
        auto shelf = shelfStack->viewControllers().front();
        auto button = backButton(shelf);
        ASSERT_TRUE(button);
        // A toast takes the touches while it shows.
        ASSERT_TRUE(waitFor(
            [&] {
                advance(0.05);
                return APNotificationCenter::visibleIndicators().empty();
            },
            kRechargeGuardSeconds))
            << APNotificationCenter::visibleIndicators().front();
        click(*button);
        auto open = [&] {
            return delegate->sideMenuViewController()->isMenuVisible() && menu() && menu()->isViewLoaded();
        };
        waitFor([&] {
            advance(0.05);
            return open();
        });
        ASSERT_TRUE(open()) << "visible " << delegate->sideMenuViewController()->isMenuVisible() << " stack "
                            << rootStack()->viewControllers().size() << " root is the stack "
                            << (delegate->window()->rootViewController() == rootStack());
        settle(0.5);
    }
    // The screen, once the window has painted what the app shows now.
    void shoot(const std::string& name)
    {
        waitForRepaints();
        if (last)
            g_object_unref(last);
        last = grab();
        saveShot(name);
    }
};

TEST_F(RechargeWindowTest, aPackagePickedAndPaidByClicksIsCreditedInTheMenuHeader)
{
    openMenu();
    ASSERT_TRUE(
        waitFor([&] { return menu()->coinLabel()->text() == "余额：100 阅读币"; }, kRechargeGuardSeconds))
        << menu()->coinLabel()->text();
    shoot("window-recharge-menu-before.png");

    // The shortcut whose label says "充值".
    auto shortcut = findView<ui::Button>(*menu()->view(), [](ui::Button& button) {
        return findView<ui::Label>(button, [](ui::Label& label) { return label.text() == "充值"; })
            != nullptr;
    });
    ASSERT_TRUE(shortcut);
    click(*shortcut);
    std::shared_ptr<MineRechargeVCtrl> page;
    ASSERT_TRUE(waitFor(
        [&] {
            advance(0.05);
            page = std::dynamic_pointer_cast<MineRechargeVCtrl>(rootStack()->topViewController());
            return page && page->bookWebView() && !page->bookWebView()->isLoading()
                && page->bookWebView()->hasDrawnContent();
        },
        "the recharge page's content drawn", kRechargeGuardSeconds));
    settle(0.5);
    EXPECT_FALSE(rootStack()->isNavigationBarHidden()) << "the page has its title and back button";

    // The 6-yuan package's button, where the page shows it.
    auto webView = page->bookWebView();
    foundation::Value rect = foundation::Value::parse(evaluate(webView,
        "(function(){var r=document.getElementById('pay-com.reader.coins.6').getBoundingClientRect();"
        "return {x:r.left+r.width/2,y:r.top+r.height/2};})()"));
    ASSERT_TRUE(rect.is_object()) << rect.dump();
    click(webView->convertPointTo({ rect["x"].get<double>(), rect["y"].get<double>() }, nullptr));

    std::shared_ptr<ui::AlertButton> buy;
    ASSERT_TRUE(waitFor(
        [&] {
            advance(0.05);
            auto root = delegate->window()->rootViewController();
            auto top = root;
            while (top && top->presentedViewController())
                top = top->presentedViewController();
            auto alert = std::dynamic_pointer_cast<ui::AlertController>(top);
            buy = alert && alert->isViewLoaded() ? findView<ui::AlertButton>(
                      *alert->view(), [](ui::AlertButton& button) { return button.action().title == "购买"; })
                                                 : nullptr;
            return buy != nullptr;
        },
        kRechargeGuardSeconds))
        << "the payment dialog";
    settle(0.5);
    shoot("window-recharge-dialog.png");
    click(*buy);

    // Confirmed: the success page on the root stack, the balance the service's.
    ASSERT_TRUE(waitFor(
        [&] {
            advance(0.05);
            return std::dynamic_pointer_cast<MineRechargeSuccessVCtrl>(rootStack()->topViewController())
                != nullptr;
        },
        kRechargeGuardSeconds));
    EXPECT_EQ(DUVOApplication::sharedApplication().user()->currency_total, 100 + 600);
    auto success = std::dynamic_pointer_cast<MineRechargeSuccessVCtrl>(rootStack()->topViewController());
    waitFor(
        [&] {
            advance(0.05);
            return success->bookWebView() && !success->bookWebView()->isLoading()
                && success->bookWebView()->hasDrawnContent()
                && APNotificationCenter::visibleIndicators().empty();
        },
        "the success page's content drawn, no indicator left", kRechargeGuardSeconds);
    settle(1);
    shoot("window-recharge-success.png");

    while (rootStack()->viewControllers().size() > 1) {
        rootStack()->popViewController(false);
        settle(0.2);
    }
    EXPECT_TRUE(rootStack()->isNavigationBarHidden()) << "no empty bar above the menu";
    openMenu();
    EXPECT_TRUE(
        waitFor([&] { return menu()->coinLabel()->text() == "余额：700 阅读币"; }, kRechargeGuardSeconds))
        << menu()->coinLabel()->text();
    shoot("window-recharge-menu-after.png");
}

} // namespace
