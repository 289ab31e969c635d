// The side menu's and the store pages' ways into the record and VIP pages open
// the pages themselves, not the "not open yet" toast.
#include "app/RCBookViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/SideMenuController.h"
#include "purchases/DUVOVipPowerVCtrl.h"
#include "purchases/RechargeSidePages.h"
#include "purchases/RecordPages.h"
#include "sidemenu/DUVOLeftSideVCtrl.h"
#include "sidemenu/SideMenuLinks.h"
#include "storepages/StoreNavigation.h"
#include "tests/app/AppFixture.h"
#include "tests/support/ShownMessages.h"

namespace {

// Drives the launched app's entry points by direct calls, without clicks, and judges the result by
// what sits on top of the root navigation stack. The first test runs a table of entries, each
// pairing an action with a check on the class of the page it should open. The second pushes and
// pops one record page and watches the stack's navigation bar. Both write the first-use setting
// before launching, and let the app settle after each change to the stack before checking it.
class RecordEntriesTest : public testsupport::AppFixture { };

TEST_F(RecordEntriesTest, menuAndStoreEntriesOpenTheRecordAndVipPages)
{
    foundation::UserDefaults::standard().setInteger(RCBookViewController::kFirstUseKey, 1); // past the intro
    auto delegate = launch();
    auto leftNav = std::dynamic_pointer_cast<ui::NavigationController>(
        delegate->sideMenuViewController()->leftMenuViewController());
    ASSERT_TRUE(leftNav);
    auto menu = std::dynamic_pointer_cast<DUVOLeftSideVCtrl>(leftNav->viewControllers().front());
    ASSERT_TRUE(menu);
    auto root = delegate->rootNavigationController();
    testsupport::ShownMessages shown;

    // The check gets a raw pointer that may be null; dynamic_cast then yields null, so an empty
    // stack fails the expectation instead of crashing.
    struct Entry {
        const char* what;
        std::function<void()> open;
        std::function<bool(ui::ViewController*)> is;
    } entries[] = {
        { "recharge records", [&] { menu->rechargeRecord(); },
            [](ui::ViewController* page) {
                return dynamic_cast<MineRechargeRecordVCtrl*>(page) != nullptr;
            } },
        { "store page's jumpToPayment", [] { StoreNavigation::shared().openRechargeRecord(); },
            [](ui::ViewController* page) {
                return dynamic_cast<MineRechargeRecordVCtrl*>(page) != nullptr;
            } },
        { "VIP free list", [&] { menu->gotoFreeList(); },
            [](ui::ViewController* page) {
                // A cast also succeeds for a derived class, so the second half keeps the VIP
                // privileges page from passing as the free list.
                return dynamic_cast<DUVOFreeListVCtrl*>(page) && !dynamic_cast<DUVOVipPowerVCtrl*>(page);
            } },
        { "recharge success", [&] { menu->loadSuccessWebView(); },
            [](ui::ViewController* page) {
                return dynamic_cast<MineRechargeSuccessVCtrl*>(page) != nullptr;
            } },
        { "VIP privileges", [&] { menu->buyVip(); },
            [](ui::ViewController* page) { return dynamic_cast<DUVOVipPowerVCtrl*>(page) != nullptr; } },
    };
    for (auto& entry : entries) {
        SCOPED_TRACE(entry.what);
        // Each entry starts from the root. The first two expect the same class, so a page left by
        // the first would let the second pass even if it opened nothing.
        root->popToRootViewController(false);
        settle();
        entry.open();
        settle();
        EXPECT_TRUE(entry.is(root->topViewController().get()));
        // Opening the right page is not enough: an entry that also shows the toast fails here.
        for (const auto& text : shown.texts())
            EXPECT_EQ(text.find(SideMenuLinks::kNotBuiltSuffix), std::string::npos) << text;
    }
    // Only the class of the page made is checked here; it is not pushed on the stack.
    EXPECT_TRUE(std::dynamic_pointer_cast<DUVOBuyRecordVCtrl>(SideMenuLinks::shared().makeBuyRecord()));
}

// The pages show the root stack's bar, and popping back to the side-menu
// container used to leave it there, pushing the tabs down under an empty bar.
TEST_F(RecordEntriesTest, backOnTheContainerTheRootStackHidesItsBarAgain)
{
    foundation::UserDefaults::standard().setInteger(RCBookViewController::kFirstUseKey, 1); // past the intro
    auto delegate = launch();
    auto root = delegate->rootNavigationController();
    ASSERT_TRUE(root->isNavigationBarHidden());
    // The bar must come back hidden both ways, and the second pass starts from the state the first
    // one left.
    for (bool animated : { false, true }) {
        root->pushViewController(std::make_shared<MineRechargeRecordVCtrl>(), animated);
        settle();
        EXPECT_FALSE(root->isNavigationBarHidden()) << "the page has its bar";
        root->popViewController(animated);
        settle();
        EXPECT_TRUE(root->isNavigationBarHidden()) << animated;
    }
}

} // namespace
