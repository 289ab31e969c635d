// Every page of the app that shows or hides the navigation bar, walked in and
// out of the window's root stack (under the side-menu container, which hides
// the bar) by push, pop, back swipe, a swipe called off and a change of the
// stack's pages: at each step, also while a swipe is held halfway and while a
// pop slides, the bar is the one the page on top wants.
#include "accountscreens/DUVORegisterVCtrl.h"
#include "accountscreens/QENBondViewController.h"
#include "accountscreens/QENBondedViewController.h"
#include "accountscreens/QENLoginViewController.h"
#include "accountscreens/QENQQLoginViewController.h"
#include "accountscreens/QENRecoverPasswordHomeViewController.h"
#include "accountscreens/QENSwipeLoginViewController.h"
#include "app/RCBookViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/host/Driving.h"
#include "platform/ui/SideMenuController.h"
#include "purchases/DUVOAutoBuyVCtrl.h"
#include "purchases/DUVOBindingPhoneVCtrl.h"
#include "purchases/DUVOFreeListVCtrl.h"
#include "purchases/DUVOVipPowerVCtrl.h"
#include "purchases/MineRechargeVCtrl.h"
#include "purchases/RechargeSidePages.h"
#include "purchases/RecordPages.h"
#include "purchases/RewardPages.h"
#include "reader/DUVOFolivo.h"
#include "shelf/DUVORecentReadVCtrl.h"
#include "sidemenu/DUVOAboutVCtrl.h"
#include "sidemenu/DUVOBookMineVCtrl.h"
#include "sidemenu/DUVOEditProfile.h"
#include "sidemenu/DUVOFeedbackVCtrl.h"
#include "sidemenu/DUVOIndividualCenterVCtrl.h"
#include "sidemenu/DUVOMyFeedBackViewController.h"
#include "sidemenu/RCProtocolViewController.h"
#include "storepages/DUVOSearchMineVCtrl.h"
#include "storepages/StorePages.h"
#include "tests/app/AppFixture.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

struct BarPage {
    const char* name;
    std::function<std::shared_ptr<ui::ViewController>()> make;
    bool hidesBar;
    // The reader switches the back swipe off while it is on screen; the code
    // login's sideways pages take a drag from the edge.
    bool leavesBySwipe = true;
};

template <class Page> std::function<std::shared_ptr<ui::ViewController>()> plain()
{
    return [] { return std::make_shared<Page>(); };
}

const BarPage kPages[] = {
    { "recharge records", plain<MineRechargeRecordVCtrl>(), false },
    { "buy records", plain<DUVOBuyRecordVCtrl>(), false },
    { "VIP free list", plain<DUVOFreeListVCtrl>(), false },
    { "VIP privileges", plain<DUVOVipPowerVCtrl>(), false },
    { "recharge", plain<MineRechargeVCtrl>(), false },
    { "recharge success", plain<MineRechargeSuccessVCtrl>(), false },
    { "phone reward", plain<DUVOBindingPhoneVCtrl>(), false },
    { "sign-in", plain<MineSignInVCtrl>(), false },
    { "novice award", plain<DUVONoviceAwardVCtrl>(), false },
    { "automatic purchase", plain<DUVOAutoBuyVCtrl>(), false },
    { "search results", plain<DUVOSearchListVCtrl>(), false },
    { "password login", plain<QENLoginViewController>(), false },
    { "code login", plain<QENSwipeLoginViewController>(), false, false },
    { "QQ login", plain<QENQQLoginViewController>(), false },
    { "registration", plain<DUVORegisterVCtrl>(), false },
    { "password recovery", plain<QENRecoverPasswordHomeViewController>(), false },
    { "binding", plain<QENBondViewController>(), false },
    { "bound", plain<QENBondedViewController>(), false },
    { "agreement", plain<RCProtocolViewController>(), false },
    { "feedback", plain<DUVOFeedbackVCtrl>(), false },
    { "my feedback", plain<DUVOMyFeedBackViewController>(), false },
    { "edit profile", plain<DUVOEditProfile>(), false },
    { "personal centre", plain<DUVOIndividualCenterVCtrl>(), false },
    { "about", plain<DUVOAboutVCtrl>(), false },
    { "recent reads", plain<DUVORecentReadVCtrl>(), false },
    { "search", [] { return DUVOSearchMineVCtrl::make(); }, true },
    { "my account", plain<DUVOBookMineVCtrl>(), true },
    { "reader", [] { return DUVOFolivo::initWithHideTabbar(); }, true, false },
};

class NavigationBarPagesTest : public testsupport::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        foundation::UserDefaults::standard().setInteger(RCBookViewController::kFirstUseKey, 1);
        foundation::UserDefaults::standard().setBool(DUVOFolivo::kFirstOpenReaderViewKey, true);
    }
    // The bar as the stack keeps it and as it is drawn.
    void expectBar(bool hidden, const char* when)
    {
        EXPECT_EQ(m_root->isNavigationBarHidden(), hidden) << when;
        EXPECT_EQ(m_root->navigationBar()->isHidden(), hidden) << when;
    }
    // Settled: the top page is `page`, under the bar or at the screen's top.
    void expectTop(const std::shared_ptr<ui::ViewController>& page, bool hidden, const char* when)
    {
        ASSERT_EQ(m_root->topViewController(), page) << when;
        expectBar(hidden, when);
        EXPECT_EQ(page->view()->frame(), m_root->contentFrame()) << when;
        EXPECT_EQ(page->view()->frame().y() == 0, hidden) << when;
    }
    // A page that asks the service as it appears (the phone reward) covers
    // the window with an indicator until the answer comes, which would take
    // the finger of the next swipe.
    void settleAnswered()
    {
        settle();
        ASSERT_TRUE(waitFor([&] {
            advance(0.1);
            return !host.findByClass("ProgressHUD");
        }));
    }
    // A finger from the left edge held halfway across, then let go there
    // (the page stays) or carried on (the page goes).
    void holdSwipe() { host::edgeSwipe(host, 300, 150, 0.3, false); }
    void letGoShort()
    {
        // The held swipe made the page below appear, and the phone reward asks
        // again as it appears: its indicator must be gone before the next finger.
        host.advance(0.3);
        host.touchUp({ 150, 300 });
        settleAnswered();
    }
    void swipeAway()
    {
        host::edgeSwipe(host, 300, 300);
        settle();
    }
    std::shared_ptr<ui::NavigationController> m_root;
};

TEST_F(NavigationBarPagesTest, theBarFollowsTheTopPageThroughEveryPushPopAndSwipe)
{
    auto delegate = launch();
    m_root = delegate->rootNavigationController();
    auto container = delegate->sideMenuViewController();
    ASSERT_EQ(m_root->topViewController(), container);
    expectTop(container, true, "the container at start");
    auto menuStack = std::dynamic_pointer_cast<ui::NavigationController>(container->leftMenuViewController());
    ASSERT_TRUE(menuStack);
    EXPECT_TRUE(menuStack->isNavigationBarHidden()) << "the menu page draws its own header";

    for (const auto& row : kPages) {
        SCOPED_TRACE(row.name);
        const bool hides = row.hidesBar;
        auto page = row.make();
        ASSERT_EQ(page->prefersNavigationBarHidden(), hides);

        m_root->pushViewController(page, true);
        settleAnswered();
        expectTop(page, hides, "pushed");

        // A page of the other kind over it, swiped halfway and held: the
        // page below is appearing, but the one on top still has the bar.
        std::shared_ptr<ui::ViewController> over = hides
            ? std::static_pointer_cast<ui::ViewController>(std::make_shared<DUVOAboutVCtrl>())
            : DUVOSearchMineVCtrl::make();
        m_root->pushViewController(over, true);
        settle();
        expectTop(over, !hides, "a page over it");
        holdSwipe();
        expectBar(!hides, "a swipe held over it");
        letGoShort();
        expectTop(over, !hides, "the swipe called off");
        swipeAway();
        settleAnswered();
        expectTop(page, hides, "back by the swipe");

        // Back by a pop: the bar changes as the slide starts.
        m_root->pushViewController(over, true);
        settle();
        m_root->popViewController(true);
        host.advance(0.1);
        expectBar(hides, "while the pop slides");
        settleAnswered();
        expectTop(page, hides, "back by a pop");

        // Out again, to the container.
        if (row.leavesBySwipe) {
            holdSwipe();
            expectBar(hides, "a swipe held over the container");
            letGoShort();
            settleAnswered();
            expectTop(page, hides, "the swipe to the container called off");
            swipeAway();
        } else {
            m_root->popViewController(true);
            settle();
        }
        expectTop(container, true, "left");

        // In and out by a change of the stack's pages.
        auto again = row.make();
        m_root->setViewControllers({ container, again }, true);
        settle();
        expectTop(again, hides, "set as the top page");
        m_root->setViewControllers({ container }, true);
        settle();
        expectTop(container, true, "set back to the container");
    }
}

} // namespace
