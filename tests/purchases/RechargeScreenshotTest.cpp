// Screenshots of the recharge and reward pages on the real engine (under
// Xvfb) against the book stand-in, with the reader's day and night settings:
// these pages keep their own look by night. Each shot must show the page's
// content, not a blank view.
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "purchases/DUVOAutoBuyVCtrl.h"
#include "purchases/DUVOBindingPhoneVCtrl.h"
#include "purchases/MineRechargeVCtrl.h"
#include "purchases/RechargeSidePages.h"
#include "purchases/RewardPages.h"
#include "reader/controls/ReaderSettingManager.h"
#include "shellui/DUVOBaseVCtrl.h"
#include "storepages/RCBookWebView.h"
#include "tests/purchases/ShopPagesFixture.h"
#include "tests/support/WebProcesses.h"

#include <gtest/gtest.h>

namespace {

class RechargeScreenshotTest : public ShopPagesFixture {
protected:
    RechargeScreenshotTest()
        : ShopPagesFixture(1200)
    {
    }
    void SetUp() override
    {
        ShopPagesFixture::SetUp();
        DUVOApplication::sharedApplication().user()->currency_total = 1200;
    }
    void TearDown() override
    {
        setNight(false);
        ReaderSettingManager::shareUserDataManager().setReaderSetting(nullptr);
        closePages();
        ShopFixture::TearDown();
    }
    static void setNight(bool night)
    {
        auto& settings = ReaderSettingManager::shareUserDataManager();
        auto row = settings.readerSetting();
        row->setTheme(night ? 1 : 0);
        settings.persistentReaderSetting(row);
    }
    // Waits until the page's web view has loaded and drawn its content.
    void waitForPage(const WebPageFrame& page)
    {
        auto view = page.bookWebView();
        ASSERT_TRUE(view);
        ASSERT_TRUE(waitFor([&] {
            settle(0.1);
            return !view->isLoading() && view->hasDrawnContent();
        })) << view->url();
        settle();
    }
    // Pixels between the bars that differ from the page's background: text, pictures, buttons.
    static int ink(const ui::Image& shot)
    {
        const double scale = double(shot.pixelWidth()) / 375;
        const unsigned background = shot.pixel(int(370 * scale), int(660 * scale));
        int inked = 0;
        for (int y = int(70 * scale); y < int(660 * scale); y += 4)
            for (int x = 0; x < shot.pixelWidth(); x += 4)
                inked += shot.pixel(x, y) != background;
        return inked;
    }
    // The screen by day and by night, each with something drawn on it.
    void shoot(const std::string& name, int minimumInk = 400)
    {
        for (bool night : { false, true }) {
            setNight(night);
            settle();
            // The page has drawn its content; a theme's change redraws it a little later.
            std::shared_ptr<ui::Image> shot;
            waitFor([&] {
                settle(0.1);
                shot = host.screenshot();
                return ink(*shot) > minimumInk;
            });
            const auto file = home() / (name + (night ? "-night.png" : "-day.png"));
            EXPECT_TRUE(shot->writePng(file));
            keepForReview(file);
            EXPECT_GT(ink(*shot), minimumInk) << name << (night ? " by night" : " by day") << " is blank";
        }
        setNight(false);
    }
};

TEST_F(RechargeScreenshotTest, rechargeVipSuccessAndGuidePages)
{
    auto recharge = std::make_shared<MineRechargeVCtrl>();
    auto navigation = show(recharge);
    waitForPage(*recharge);
    shoot("recharge");

    // The guide, presented over the recharge page as its link opens it.
    recharge->jumpToAppstoreGuide();
    settle(1);
    auto presented
        = std::dynamic_pointer_cast<ui::NavigationController>(navigation->presentedViewController());
    ASSERT_TRUE(presented);
    auto guide = std::dynamic_pointer_cast<DUVOIapIntrolVCtrl>(presented->topViewController());
    ASSERT_TRUE(guide);
    waitForPage(*guide);
    shoot("recharge-guide");
    presented->dismissViewController(false);
    settle();

    auto success = std::make_shared<MineRechargeSuccessVCtrl>();
    navigation->pushViewController(success, false);
    settle();
    waitForPage(*success);
    shoot("recharge-success");

    auto vip = std::make_shared<VIPRechargeViewController>();
    show(vip);
    waitForPage(*vip);
    shoot("recharge-vip");
}

TEST_F(RechargeScreenshotTest, rewardAndAutomaticPurchasePages)
{
    auto signIn = std::make_shared<MineSignInVCtrl>();
    show(signIn);
    waitForPage(*signIn);
    shoot("reward-sign-in");

    auto award = std::make_shared<DUVONoviceAwardVCtrl>();
    show(award);
    waitForPage(*award);
    shoot("reward-novice-award");

    auto phone = std::make_shared<DUVOBindingPhoneVCtrl>();
    show(phone);
    ASSERT_TRUE(waitFor([&] {
        settle(0.1);
        return !phone->rewardButton()->isHidden();
    }));
    settle(1);
    shoot("reward-phone");

    shelve(kNovel, true);
    auto autoBuy = std::make_shared<DUVOAutoBuyVCtrl>();
    show(autoBuy);
    ASSERT_TRUE(waitFor([&] {
        settle(0.1);
        return autoBuy->booksArray().size() == 1;
    }));
    shoot("auto-buy", 200); // one row
}

TEST_F(RechargeScreenshotTest, guideOpenedBeforeTheUserAgentIsStoredShowsItsText)
{
    foundation::UserDefaults::standard().removeObjectForKey(RCBookWebView::kUserAgentDefault);
    auto guide = std::make_shared<DUVOIapIntrolVCtrl>();
    show(guide);
    waitForPage(*guide);
    std::optional<std::string> text;
    guide->bookWebView()->evaluateJavaScript(
        "document.body ? document.body.innerText : ''", [&](auto json, auto) { text = json.value_or(""); });
    ASSERT_TRUE(waitFor([&] { return text.has_value(); }));
    EXPECT_NE(text->find("如何在应用内充值"), std::string::npos) << *text;
}

} // namespace
