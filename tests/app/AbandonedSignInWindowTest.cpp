// The side menu's 签到 asks for a login; the user registers by SMS code,
// sends the code with the reply held at the account stand-in, and closes the
// login module by its back button. The late reply still logs the account in,
// but the abandoned 签到 opens no page over the menu, and the menu still
// takes a click. In the real GTK window at scale 1 and 2.
#include "accountscreens/QENInputMobileNumberViewController.h"
#include "accountscreens/QENLoginViewController.h"
#include "sidemenu/AccountList.h"
#include "tests/app/AccountWindowFixture.h"
#include "tests/support/Exchanges.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

constexpr const char* kSignInPhone = "13700137041";
constexpr const char* kSignInRegisterPath = "/clientapi/phone/quickReg";

class AbandonedSignInWindowTest : public AccountWindowFixture<ScaledWindowFixture> {
protected:
    void SetUp() override
    {
        AccountWindowFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_TRUE(until([&] { return topOfRoot() == delegate->sideMenuViewController(); }));
    }
};

TEST_P(AbandonedSignInWindowTest, aRegistrationClosedBeforeItsReplyLogsInButOpensNoSignInPage)
{
    openSideMenu();
    ASSERT_TRUE(accountlist::isAnonymous());
    const auto rootPages = delegate->rootNavigationController()->viewControllers().size();

    std::shared_ptr<ui::View> signIn;
    ASSERT_TRUE(until([&] { return (signIn = host.findByText("签到")) != nullptr; }));
    click(*signIn);
    std::shared_ptr<QENLoginViewController> login;
    ASSERT_TRUE(until([&] { return (login = top<QENLoginViewController>()) != nullptr; }))
        << "签到 opened no login";
    click(*login->registerButton());
    std::shared_ptr<QENInputMobileNumberViewController> phone;
    ASSERT_TRUE(until([&] { return (phone = top<QENInputMobileNumberViewController>()) != nullptr; }));
    auto code = sendCodeHeld(*phone, kSignInPhone, { kSignInRegisterPath });
    ASSERT_TRUE(code);
    auto module = loginStack();
    ASSERT_TRUE(module && module->topViewController() == code);
    code.reset();

    // The code page's indicator covers its back button: it is swiped away,
    // then the back buttons close the module.
    drag({ 2, 300 }, { 320, 300 });
    ASSERT_TRUE(until([&] { return module->topViewController() == phone; }));
    for (int i = 0; i < 3 && loginStack(); ++i) {
        auto back = backButton(module->topViewController());
        ASSERT_TRUE(back);
        auto shown = module->topViewController();
        click(*back);
        ASSERT_TRUE(until([&] { return !loginStack() || module->topViewController() != shown; }));
    }
    ASSERT_FALSE(loginStack()) << "the back buttons left the login module open";
    phone.reset(), login.reset(), module.reset();

    account().holdReplies(kSignInRegisterPath, false);
    ASSERT_TRUE(waitFor([&] { return account().heldReplies() == 0; }, kGuardSeconds));
    ASSERT_TRUE(settleExchanges());
    EXPECT_TRUE(until([&] { return !accountlist::isAnonymous(); })) << "the late registration was dropped";
    EXPECT_EQ(topOfRoot(), delegate->sideMenuViewController()) << "a 签到 page was pushed";
    EXPECT_EQ(delegate->rootNavigationController()->viewControllers().size(), rootPages);
    EXPECT_FALSE(loginStack());

    // The menu below takes a click: one on the shelf beside it closes it.
    closeSideMenu();
}

INSTANTIATE_TEST_SUITE_P(AtScale, AbandonedSignInWindowTest, ::testing::Values(1, 2), scaleName);

} // namespace
