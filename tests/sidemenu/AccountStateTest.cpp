// The balance, VIP state and sign-in state follow the user record wherever
// they show: each case changes the account as the app's answers do and reads
// the side menu (and the VIP page) without opening them again.
#include "account/DUVOApplication.h"
#include "bookdata/DUVOMKNetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "bookdata/DUVOResponse.h"
#include "bookdata/RCBookManager.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/ui/NavigationController.h"
#include "purchases/DUVOVipPowerVCtrl.h"
#include "reader/ReadingDownloadManager.h"
#include "sidemenu/DUVOLeftSideVCtrl.h"
#include "tests/sidemenu/SideMenuFixture.h"
#include "tests/support/Exchanges.h"

using foundation::Value;

namespace {

class AccountStateTest : public SideMenuFixture {
protected:
    void TearDown() override
    {
        ReadingDownloadManager::setUserPersister(nullptr);
        menu.reset();
        SideMenuFixture::TearDown();
    }
    std::shared_ptr<ui::NavigationController> openMenu()
    {
        menu = std::make_shared<DUVOLeftSideVCtrl>();
        auto navigation = show(menu);
        EXPECT_TRUE(testsupport::settleExchanges());
        settle();
        return navigation;
    }
    // Waits until the stand-in answered and the app took the answer in.
    void settleReplies()
    {
        EXPECT_TRUE(testsupport::settleExchanges());
        settle();
        EXPECT_TRUE(testsupport::settleExchanges());
        settle();
    }

    std::shared_ptr<DUVOLeftSideVCtrl> menu;
};

// The menu kept the balance it had when it was opened, after purchases spent coins.
TEST_F(AccountStateTest, aPurchaseThatLowersTheBalanceShowsInTheOpenMenu)
{
    signIn(true);
    openMenu();
    ReadingDownloadManager::setUserPersister([] { DUVOApplication::sharedApplication().persistentUser(); });
    const auto before = DUVOApplication::sharedApplication().user()->currency_total;
    ASSERT_EQ(menu->coinLabel()->text(), "余额：" + std::to_string(before) + " 阅读币");
    // The purchase reply's "currency", as the reader takes it.
    ReadingDownloadManager::shareReaderContentManager().updateLocalMoney(
        Value(before - 45), UserBalance::ask());
    settle();
    EXPECT_EQ(menu->coinLabel()->text(), "余额：" + std::to_string(before - 45) + " 阅读币");
    shoot("menu-after-purchase");
}

// After a granted trial the VIP page offered "续费VIP" while the menu kept
// "你尚未开通VIP": nothing told the record, and the service never said so.
TEST_F(AccountStateTest, aGrantedVipTrialShowsInTheMenuAndOnTheVipPageAlike)
{
    signIn(true, 900011);
    auto navigation = openMenu();
    ASSERT_EQ(menu->vipDescription()->text(), "你尚未开通VIP");
    auto vip = std::make_shared<DUVOVipPowerVCtrl>();
    navigation->pushViewController(vip, false);
    settleReplies();
    ASSERT_EQ(vip->buyVip()->currentTitle(), DUVOFreeListVCtrl::kTrialTitle);

    vip->gotoBuyVIP();
    settleReplies();
    EXPECT_EQ(vip->buyVip()->currentTitle(), DUVOFreeListVCtrl::kRenewTitle);
    auto user = DUVOApplication::sharedApplication().user();
    EXPECT_EQ(user->vip_status, 1);
    EXPECT_EQ(menu->vipDescription()->text().rfind("到期时间:20", 0), 0u) << menu->vipDescription()->text();
    EXPECT_EQ(menu->buyVipButton()->currentTitle(), "续费VIP");
    vip->dismissViewController(false);
    settle();
    shoot("vip-page-after-trial");

    // Back on the menu, its own balance request keeps the same state.
    navigation->popViewController(false);
    settleReplies();
    EXPECT_EQ(DUVOApplication::sharedApplication().user()->vip_status, 1);
    EXPECT_EQ(menu->buyVipButton()->currentTitle(), "续费VIP");
    shoot("menu-after-vip-trial");
}

// The login's record said nothing of today's sign-in, so the red dot came back.
TEST_F(AccountStateTest, signingInThenLoggingInAgainShowsNoSignInDot)
{
    constexpr std::int64_t kAccount = 5;
    constexpr std::int64_t kPassId = kAccount; // the stand-ins number an account alike
    auto user = signIn(true, kPassId);
    user->checkin = 0;
    openMenu();
    ASSERT_FALSE(menu->reminderImgv()->isHidden());

    // The sign-in page's sign-in, and the page's message with the new state.
    const std::string param = foundation::PercentEscape::escape(
        RCBookManager::defaultManager().getPostDataNotURLWithParams(Value { { "passid", kPassId } }),
        foundation::PercentEscape::kQueryValueReserved);
    std::optional<int> signedIn;
    DUVOMKNetworkAPIClient::sharedClient().startPublicRequest(
        DUVORequest::getRequestWithPath("app/index.php?c=user&a=doCheckin&param=" + param),
        [&](std::shared_ptr<DUVOResponse> response) { signedIn = response ? response->retCode() : -1; });
    ASSERT_TRUE(waitFor([&] { return signedIn.has_value(); }));
    ASSERT_EQ(*signedIn, 1);
    user->checkin = 1;
    DUVOApplication::sharedApplication().persistentUser();
    settle();
    EXPECT_TRUE(menu->reminderImgv()->isHidden());

    // The same account logs in again: the book service's record of it is adopted.
    DUVOApplication::sharedApplication().syncDeruRavaUserCenterWithCookie(
        "uid=" + std::to_string(kAccount) + "&name=reader", [](bool) {});
    ASSERT_TRUE(waitForRoute("login.syncUserInfo"));
    settleReplies();
    EXPECT_EQ(DUVOApplication::sharedApplication().user()->passid, kPassId);
    EXPECT_EQ(DUVOApplication::sharedApplication().user()->checkin, 1);
    EXPECT_TRUE(menu->reminderImgv()->isHidden());
    shoot("menu-after-sign-in-and-login");
}

} // namespace
