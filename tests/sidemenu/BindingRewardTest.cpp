// The side menu's phone binding: a binding that succeeds keeps the number
// and opens the reward page on the menu's stack, whether the user waited on
// its screen (which then closes) or left it before the reply.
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

TEST_F(BindingRewardTest, aBindingLeftBeforeItsReplyStillOpensTheRewardPage)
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
        std::weak_ptr<QENBondViewController> bound;
        {
            auto bond = bindHeld(round.phone);
            ASSERT_TRUE(bond);
            bound = bond;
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
        EXPECT_EQ(rewardPages, 1) << "the reward page opens";
        EXPECT_EQ(navigation->viewControllers().size(), 2u);
        EXPECT_NE(top(), menu);
        EXPECT_FALSE(std::dynamic_pointer_cast<QENBondViewController>(top()));
        EXPECT_TRUE(bound.expired()) << "the menu keeps no binding screen";
        menu.reset();
        window->setRootViewController(nullptr);
        settle();
    }
}

// Left with its reply outstanding and opened again: the late reply of the
// first binding opens the reward page over the screen opened since, which
// stays; that screen's own reply closes it, with the reward page over it,
// and opens the reward page once more.
TEST_F(BindingRewardTest, lateReplyOfALeftBindingOpensTheRewardPageAndLeavesTheReopenedOne)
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
    EXPECT_EQ(rewardPages, 1) << "the late reply opens the reward page";
    ASSERT_EQ(navigation->viewControllers().size(), 3u);
    EXPECT_EQ(navigation->viewControllers()[1], again) << "the binding opened again stays";
    EXPECT_TRUE(left.expired()) << "the menu keeps no binding screen the user left";

    // The binding opened again succeeds under that reward page (its send was
    // under way): it closes with the page over it, and the reward page opens.
    accounts().queueReply(kRebindPath, { 200, R"({"code":200,"msg":"绑定成功","data":null})" });
    again->verificationModeTextField()->setText(second);
    again->verificationCodeTextField()->setText("123456");
    again->verificationCodeTextField()->sendActionsForControlEvents(ui::ControlEventEditingChanged);
    again->submitButton()->button()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(waitFor([&] { return user->phone == second; }));
    settle();
    EXPECT_EQ(rewardPages, 2) << "the binding in the stack gives way to the reward page";
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_FALSE(std::dynamic_pointer_cast<QENBondViewController>(top()));
    EXPECT_NE(top(), menu);
}

} // namespace
