// The side menu's 签到 asks for a login; the user registers by SMS code,
// sends the code with the reply held at the account stand-in, and closes the
// login module by its back button. The late reply still logs the account in,
// but the abandoned 签到 opens no page over the menu, and the menu still
// takes a click. In the real GTK window at scale 1 and 2.
#include "accountscreens/QENCheckIdentifyingCodeViewController.h"
#include "accountscreens/QENInputMobileNumberViewController.h"
#include "accountscreens/QENLoginViewController.h"
#include "platform/ui/SideMenuController.h"
#include "sidemenu/AccountList.h"
#include "tests/app/WindowFixture.h"
#include "tests/support/AccountServiceFixture.h"
#include "tests/support/Exchanges.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

constexpr const char* kSignInPhone = "13700137041";
constexpr const char* kSignInRegisterPath = "/clientapi/phone/quickReg";

class AbandonedSignInWindowTest : public ScaledWindowFixture {
protected:
    void SetUp() override
    {
        m_account = std::make_unique<testsupport::AccountStandIn>();
        ASSERT_TRUE(m_account->start());
        ScaledWindowFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_TRUE(until([&] { return topOfRoot() == delegate->sideMenuViewController(); }));
    }
    void TearDown() override
    {
        ScaledWindowFixture::TearDown();
        if (m_account)
            m_account->stop();
    }
    accountservice::AccountService& account() { return m_account->service(); }

    static std::shared_ptr<ui::View> backButton(const std::shared_ptr<ui::ViewController>& page)
    {
        for (const auto& item : page->navigationItem().leftBarButtonItems())
            if (item->customView())
                return item->customView();
        return nullptr;
    }
    std::shared_ptr<ui::NavigationController> loginModule() const
    {
        return std::dynamic_pointer_cast<ui::NavigationController>(
            delegate->window()->rootViewController()->presentedViewController());
    }

private:
    std::unique_ptr<testsupport::AccountStandIn> m_account;
};

TEST_P(AbandonedSignInWindowTest, aRegistrationClosedBeforeItsReplyLogsInButOpensNoSignInPage)
{
    auto shelf = delegate->bookViewController()->bookshelfViewController();
    std::shared_ptr<ui::View> menuButton;
    for (const auto& item : shelf->navigationItem().leftBarButtonItems())
        if (item->customView())
            menuButton = item->customView();
    ASSERT_TRUE(menuButton);
    click(*menuButton);
    ASSERT_TRUE(until([&] { return delegate->sideMenuViewController()->isMenuVisible(); }));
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
    click(*phone->mobileField());
    typeKeys(kSignInPhone);
    click(*phone->finishButton()->button());
    std::shared_ptr<QENCheckIdentifyingCodeViewController> code;
    ASSERT_TRUE(until([&] {
        code = top<QENCheckIdentifyingCodeViewController>();
        return code && code->timeCount() > 0;
    }));
    account().holdReplies(kSignInRegisterPath, true);
    click(*code->verifyTextField());
    typeKeys(account().lastCodeTo(kSignInPhone));
    click(*code->nextStepBtn()->button());
    // The clock stands while the request is out: it would time out.
    ASSERT_TRUE(waitFor([&] { return account().heldReplies() == 1; }, kGuardSeconds));
    auto module = loginModule();
    ASSERT_TRUE(module && module->topViewController() == code);
    code.reset();

    // The code page's indicator covers its back button: it is swiped away,
    // then the back buttons close the module.
    drag({ 2, 300 }, { 320, 300 });
    ASSERT_TRUE(until([&] { return module->topViewController() == phone; }));
    for (int i = 0; i < 3 && loginModule(); ++i) {
        auto back = backButton(module->topViewController());
        ASSERT_TRUE(back);
        auto shown = module->topViewController();
        click(*back);
        ASSERT_TRUE(until([&] { return !loginModule() || module->topViewController() != shown; }));
    }
    ASSERT_FALSE(loginModule()) << "the back buttons left the login module open";
    phone.reset(), login.reset(), module.reset();

    account().holdReplies(kSignInRegisterPath, false);
    ASSERT_TRUE(waitFor([&] { return account().heldReplies() == 0; }, kGuardSeconds));
    ASSERT_TRUE(settleExchanges());
    EXPECT_TRUE(until([&] { return !accountlist::isAnonymous(); })) << "the late registration was dropped";
    EXPECT_EQ(topOfRoot(), delegate->sideMenuViewController()) << "a 签到 page was pushed";
    EXPECT_EQ(delegate->rootNavigationController()->viewControllers().size(), rootPages);
    EXPECT_FALSE(loginModule());

    // The menu below takes a click: one on the shelf beside it closes it.
    click({ 360, 333 });
    EXPECT_TRUE(until([&] { return !delegate->sideMenuViewController()->isMenuVisible(); }))
        << "the menu took no click";
}

INSTANTIATE_TEST_SUITE_P(AtScale, AbandonedSignInWindowTest, ::testing::Values(1, 2), scaleName);

} // namespace
