// A store page's phone binding closed by the user before its reply: the
// phone is kept all the same, but the page is handed no way to close the
// screen, so it reloads nothing; a binding on screen is closed by the page.
#include "account/QENUserInfo.h"
#include "accountscreens/QENBondViewController.h"
#include "app/RCBookViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "shellui/PageHelpers.h"
#include "storepages/StoreNavigation.h"
#include "tests/app/AppFixture.h"
#include "tests/support/AccountServiceFixture.h"
#include "tests/support/BindingSteps.h"

#include <gtest/gtest.h>

namespace {

class StoreBindingLeftTest : public testsupport::AppFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_accounts.start());
        AppFixture::SetUp();
    }
    void TearDown() override
    {
        testsupport::forgetAccountInfo();
        AppFixture::TearDown();
        m_accounts.stop();
    }
    accountservice::AccountService& accounts() { return m_accounts.service(); }

private:
    testsupport::AccountStandIn m_accounts;
};

TEST_F(StoreBindingLeftTest, bindingClosedBeforeItsReplyKeepsThePhoneButGivesThePageNoClose)
{
    foundation::UserDefaults::standard().setInteger(RCBookViewController::kFirstUseKey, 1); // past the intro
    auto delegate = launch();
    auto root = [&] { return PageHelpers::findBestViewController(delegate->window()->rootViewController()); };
    auto page = root();
    ASSERT_TRUE(page);
    const testsupport::BindingRound rounds[] = {
        { "on screen", false, "5191", "13700137031" },
        { "closed", true, "5192", "13700137032" },
    };
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.name);
        ASSERT_TRUE(testsupport::logInWithoutPhone(round.passId));
        int told = 0;
        std::function<void()> close;
        StoreNavigation::shared().bindPhone(
            *page, [&](const std::string& phone, std::function<void()> dismiss) {
                EXPECT_EQ(phone, round.phone);
                ++told;
                close = std::move(dismiss);
            });
        settle();
        {
            auto bond = std::dynamic_pointer_cast<QENBondViewController>(root());
            ASSERT_TRUE(bond);
            ASSERT_TRUE(testsupport::bindHeld(host, accounts(), *bond, round.phone));
            if (round.leave) {
                ASSERT_TRUE(host.tap(*bond->navigationItem().leftBarButtonItem()->customView()));
                settle();
                ASSERT_EQ(root(), page) << "the back button left the binding open";
            }
        }
        accounts().holdReplies(testsupport::kPhoneBindPath, false);
        ASSERT_TRUE(waitFor([&] { return told == 1; })) << "the page heard no phone";
        settle();
        EXPECT_EQ(QENUserInfo::sharedInstance().phone, round.phone);
        if (round.leave) {
            EXPECT_FALSE(close) << "a page may close (and reload) for a binding the user closed";
        } else {
            ASSERT_TRUE(close);
            close();
            settle();
        }
        EXPECT_EQ(root(), page);
    }
}

} // namespace
