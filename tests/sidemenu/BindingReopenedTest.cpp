// The side menu's phone binding left with its reply outstanding and opened
// again: the late reply of the first binding keeps the number but leaves the
// screen the user opened since alone; that screen's own reply closes it and
// opens the reward page as usual.
#include "account/QENUserCenterNetwork.h"
#include "account/QENUserInfo.h"
#include "account/session/AccountScreenLinks.h"
#include "accountscreens/QENAccountEntries.h"
#include "accountscreens/QENBondViewController.h"
#include "platform/host/Driving.h"
#include "sidemenu/DUVOLeftSideVCtrl.h"
#include "tests/sidemenu/SideMenuFixture.h"
#include "tests/support/AccountServiceFixture.h"

#include <gtest/gtest.h>

using foundation::Value;

namespace {

// Replies on this path can be held back. A user with no number binds here, so holding it keeps the
// first bind outstanding until the test lets it go.
constexpr const char* kFirstBindPath = "/clientapi/phone/bind.php";
// Once a number is bound the screen binds anew.
constexpr const char* kRebindPath = "/clientapi/phone/edit.php";

// Joins the side menu's fixture with a running account service. The menu opens the app's own
// binding screen, while the reward page is a blank page that is counted.
class BindingReopenedTest : public SideMenuFixture {
protected:
    void SetUp() override
    {
        // The base comes up first and goes down last, so the account service starts and stops
        // while the side menu's set-up still stands.
        SideMenuFixture::SetUp();
        ASSERT_TRUE(m_accounts.start());
        QENAccountEntries::connect();
        auto& links = SideMenuLinks::shared();
        // The delegate is passed on as a weak pointer, so this link gives the binding screen no
        // ownership of the menu that opened it.
        links.makeBondPhone = [](std::weak_ptr<QENUserCenterProtocol> delegate) {
            return AccountScreenLinks::shared().bindPhone(std::move(delegate));
        };
        // Counts how often a reward page is made. It writes to the fixture through this, so it
        // must not be called once the fixture is gone.
        links.makeBindingPhoneReward = [this] {
            ++rewardPages;
            return std::make_shared<DUVOBaseVCtrl>();
        };
    }
    void TearDown() override
    {
        menu.reset();
        // The links and the user info are shared by the whole process; a cookie or number left
        // here would be seen by the next test.
        AccountScreenLinks::shared() = {};
        auto& info = QENUserInfo::sharedInstance();
        info.cookie.reset(), info.phone.reset(), info.email.reset();
        m_accounts.stop();
        foundation::RunLoop::drain();
        SideMenuFixture::TearDown();
    }
    accountservice::AccountService& accounts() { return m_accounts.service(); }

    // Trades the pass id for a session and keeps the reply's data.I as the cookie. The phone is
    // cleared after the wait, so no number set during the login survives it.
    void logInWithoutPhone(const std::string& passId)
    {
        bool done = false;
        QENUserCenterNetwork::upgradeAuthorizeWithPassID(
            passId, "access-2",
            [&](const Value& reply) {
                QENUserInfo::sharedInstance().cookie = reply["data"]["I"].get<std::string>();
                done = true;
            },
            nullptr);
        ASSERT_TRUE(waitFor([&] { return done; }));
        QENUserInfo::sharedInstance().phone.reset();
    }
    // The menu's binding row opens a binding screen.
    std::shared_ptr<QENBondViewController> openBinding()
    {
        menu->bindingPhoneNumber();
        settle();
        auto bond = std::dynamic_pointer_cast<QENBondViewController>(top());
        // The cast gives null when another page is on top. This check only records that, so the
        // caller has to stop on the null itself.
        EXPECT_TRUE(bond) << "the binding row opened no binding screen";
        return bond;
    }
    void typeNumberAndCode(QENBondViewController& bond, const std::string& phone, const std::string& code)
    {
        bond.verificationModeTextField()->setText(phone);
        bond.verificationCodeTextField()->setText(code);
        // Setting text in code is followed by the editing event sent by hand. It goes out after
        // both fields are filled, so whatever listens sees number and code together.
        bond.verificationCodeTextField()->sendActionsForControlEvents(ui::ControlEventEditingChanged);
    }
    // The number and its code typed, the bind sent and its reply held at the stand-in.
    void bindHeld(QENBondViewController& bond, const std::string& phone)
    {
        bond.verificationModeTextField()->setText(phone);
        // The outbox is counted before the tap, so the wait ends on the new code and not on one
        // sent earlier.
        const auto sent = accounts().outbox().size();
        host.tap(*bond.getVerificationCodeButton());
        ASSERT_TRUE(waitFor([&] { return accounts().outbox().size() > sent; }));
        settle();
        typeNumberAndCode(bond, phone, accounts().lastCodeTo(phone));
        // The hold is set before submit is tapped; set afterwards, the reply could already have
        // gone out.
        accounts().holdReplies(kFirstBindPath, true);
        host.tap(*bond.submitButton()->button());
        ASSERT_TRUE(waitFor([&] { return accounts().heldReplies() == 1; }));
    }

    std::shared_ptr<DUVOLeftSideVCtrl> menu;
    int rewardPages = 0;

private:
    testsupport::AccountStandIn m_accounts;
};

TEST_F(BindingReopenedTest, lateReplyOfALeftBindingLeavesTheReopenedOneOnTop)
{
    const std::string first = "13700137031";
    const std::string second = "13700137032";
    auto user = signIn(true);
    // The app's user and QENUserInfo each hold a phone. Both start empty, this one here and the
    // other in logInWithoutPhone.
    user->phone.reset();
    logInWithoutPhone("5191");
    menu = std::make_shared<DUVOLeftSideVCtrl>();
    auto navigation = show(menu);
    // Only this weak pointer outlives the block below, so expired() later shows whether anything
    // else still holds the screen.
    std::weak_ptr<QENBondViewController> left;
    {
        auto bond = openBinding();
        ASSERT_TRUE(bond);
        left = bond;
        bindHeld(*bond, first);
        ASSERT_TRUE(host.tap(*bond->navigationItem().leftBarButtonItem()->customView()));
        ASSERT_TRUE(host::settle(host));
        ASSERT_EQ(top(), menu);
    }
    auto again = openBinding();
    ASSERT_TRUE(again);

    accounts().holdReplies(kFirstBindPath, false);
    ASSERT_TRUE(waitFor([&] { return user->phone == first; })) << "the number is kept";
    settle();
    EXPECT_EQ(QENUserInfo::sharedInstance().phone, first);
    EXPECT_EQ(top(), again) << "the late reply closed the binding opened again";
    // Two pages are the menu and the reopened binding: nothing was closed and nothing was pushed.
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(rewardPages, 0) << "no reward page for a binding the user left";
    EXPECT_TRUE(left.expired()) << "the menu keeps no binding screen the user left";

    // The first number is bound by now, so this send takes the other path. Its reply is queued
    // beforehand, so the made-up code 123456 is enough.
    accounts().queueReply(kRebindPath, { 200, R"({"code":200,"msg":"绑定成功","data":null})" });
    typeNumberAndCode(*again, second, "123456");
    host.tap(*again->submitButton()->button());
    ASSERT_TRUE(waitFor([&] { return user->phone == second; }));
    settle();
    EXPECT_EQ(rewardPages, 1) << "the binding on screen gives way to the reward page";
    // Still two pages, now the menu and the reward page: the binding screen was replaced, not
    // covered.
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_FALSE(std::dynamic_pointer_cast<QENBondViewController>(top()));
    EXPECT_NE(top(), menu);
}

} // namespace
