// The side menu's phone binding: a binding that succeeds on screen closes the
// binding screen and opens the reward page; one the user left before its
// reply keeps the number all the same, but opens nothing over what the user
// went on to.
#include "account/QENUserInfo.h"
#include "accountscreens/QENBondViewController.h"
#include "platform/host/Driving.h"
#include "sidemenu/DUVOLeftSideVCtrl.h"
#include "tests/sidemenu/SideMenuBindingFixture.h"

#include <gtest/gtest.h>

namespace {

class BindingRewardTest : public SideMenuBindingFixture {
protected:
    void SetUp() override
    {
        SideMenuBindingFixture::SetUp();
        SideMenuLinks::shared().makeBindingPhoneReward = [this] {
            ++rewardPages;
            return std::make_shared<DUVOBaseVCtrl>();
        };
    }
    void releasePages() override { menu.reset(); }

    // The side menu's binding screen, its bind sent and the reply held at the stand-in.
    std::shared_ptr<QENBondViewController> bindHeld(const std::string& phone)
    {
        menu->bindingPhoneNumber();
        settle();
        auto bond = std::dynamic_pointer_cast<QENBondViewController>(top());
        EXPECT_TRUE(bond);
        if (!bond || !testsupport::bindHeld(host, accounts(), *bond, phone))
            return nullptr;
        return bond;
    }

    std::shared_ptr<DUVOLeftSideVCtrl> menu;
    int rewardPages = 0;
};

TEST_F(BindingRewardTest, bindingLeftBeforeItsReplyKeepsTheNumberButOpensNoRewardPage)
{
    const testsupport::BindingRound rounds[] = {
        { "on screen", false, "5171", "13700137011" },
        { "left", true, "5172", "13700137012" },
    };
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.name);
        auto user = signIn(true);
        user->phone.reset();
        ASSERT_TRUE(testsupport::logInWithoutPhone(round.passId));
        menu = std::make_shared<DUVOLeftSideVCtrl>();
        auto navigation = show(menu);
        rewardPages = 0;
        std::weak_ptr<QENBondViewController> left;
        {
            auto bond = bindHeld(round.phone);
            ASSERT_TRUE(bond);
            left = bond;
            if (round.leave) {
                ASSERT_TRUE(host.tap(*bond->navigationItem().leftBarButtonItem()->customView()));
                ASSERT_TRUE(host::settle(host));
                ASSERT_EQ(top(), menu);
            }
        }
        accounts().holdReplies(testsupport::kPhoneBindPath, false);
        ASSERT_TRUE(waitFor([&] { return user->phone == round.phone; })) << "the number is kept";
        settle();
        EXPECT_EQ(QENUserInfo::sharedInstance().phone, round.phone);
        if (round.leave) {
            EXPECT_EQ(rewardPages, 0) << "no reward page over the menu";
            EXPECT_EQ(top(), menu);
            EXPECT_EQ(navigation->viewControllers().size(), 1u);
            EXPECT_TRUE(left.expired()) << "the menu keeps no binding screen the user left";
        } else {
            EXPECT_EQ(rewardPages, 1) << "the binding screen gives way to the reward page";
            EXPECT_EQ(navigation->viewControllers().size(), 2u);
            EXPECT_FALSE(std::dynamic_pointer_cast<QENBondViewController>(top()));
        }
        menu.reset();
        window->setRootViewController(nullptr);
        settle();
    }
}

// Left with its reply outstanding and opened again: the late reply of the
// first binding keeps the number but leaves the screen opened since alone;
// that screen's own reply closes it and opens the reward page as usual.
TEST_F(BindingRewardTest, lateReplyOfALeftBindingLeavesTheReopenedOneOnTop)
{
    // Once a number is bound the screen binds anew.
    constexpr const char* kRebindPath = "/clientapi/phone/edit.php";
    const std::string first = "13700137031";
    const std::string second = "13700137032";
    auto user = signIn(true);
    user->phone.reset();
    ASSERT_TRUE(testsupport::logInWithoutPhone("5191"));
    menu = std::make_shared<DUVOLeftSideVCtrl>();
    auto navigation = show(menu);
    std::weak_ptr<QENBondViewController> left;
    {
        auto bond = bindHeld(first);
        ASSERT_TRUE(bond);
        left = bond;
        ASSERT_TRUE(host.tap(*bond->navigationItem().leftBarButtonItem()->customView()));
        ASSERT_TRUE(host::settle(host));
        ASSERT_EQ(top(), menu);
    }
    menu->bindingPhoneNumber();
    settle();
    auto again = std::dynamic_pointer_cast<QENBondViewController>(top());
    ASSERT_TRUE(again) << "the binding row opened no binding screen";

    accounts().holdReplies(testsupport::kPhoneBindPath, false);
    ASSERT_TRUE(waitFor([&] { return user->phone == first; })) << "the number is kept";
    settle();
    EXPECT_EQ(QENUserInfo::sharedInstance().phone, first);
    EXPECT_EQ(top(), again) << "the late reply closed the binding opened again";
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(rewardPages, 0) << "no reward page for a binding the user left";
    EXPECT_TRUE(left.expired()) << "the menu keeps no binding screen the user left";

    accounts().queueReply(kRebindPath, { 200, R"({"code":200,"msg":"绑定成功","data":null})" });
    again->verificationModeTextField()->setText(second);
    again->verificationCodeTextField()->setText("123456");
    again->verificationCodeTextField()->sendActionsForControlEvents(ui::ControlEventEditingChanged);
    host.tap(*again->submitButton()->button());
    ASSERT_TRUE(waitFor([&] { return user->phone == second; }));
    settle();
    EXPECT_EQ(rewardPages, 1) << "the binding on screen gives way to the reward page";
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_FALSE(std::dynamic_pointer_cast<QENBondViewController>(top()));
    EXPECT_NE(top(), menu);
}

} // namespace
