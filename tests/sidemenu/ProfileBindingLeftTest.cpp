// The profile's phone binding: a binding that succeeds on screen pops the
// profile's stack to the profile; one the user left before its reply keeps
// the number all the same, but pops nothing the user went on to (here a
// second binding screen the user opened meanwhile).
#include "account/DUVOApplication.h"
#include "account/QENUserInfo.h"
#include "accountscreens/QENBondViewController.h"
#include "platform/host/Driving.h"
#include "sidemenu/DUVOEditProfile.h"
#include "tests/sidemenu/SideMenuBindingFixture.h"

#include <gtest/gtest.h>

namespace {

class ProfileBindingLeftTest : public SideMenuBindingFixture {
protected:
    void releasePages() override { profile.reset(); }

    // The profile's phone row opens a binding screen.
    std::shared_ptr<QENBondViewController> openBinding()
    {
        profile->didSelectRow(*profile->tableView(), { 0, 2 });
        settle();
        auto bond = std::dynamic_pointer_cast<QENBondViewController>(top());
        EXPECT_TRUE(bond) << "the phone row opened no binding screen";
        return bond;
    }
    std::shared_ptr<DUVOEditProfile> profile;
};

TEST_F(ProfileBindingLeftTest, bindingLeftBeforeItsReplyKeepsTheNumberButPopsNothing)
{
    const testsupport::BindingRound rounds[] = {
        { "on screen", false, "5181", "13700137021" },
        { "left, then opened again", true, "5182", "13700137022" },
    };
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.name);
        auto user = signIn(true);
        user->phone.reset();
        ASSERT_TRUE(
            DUVOApplication::sharedApplication().setUserLoginStyle(DUVOApplication::LoginStyleAccount));
        ASSERT_TRUE(testsupport::logInWithoutPhone(round.passId));
        profile = std::make_shared<DUVOEditProfile>();
        auto navigation = show(profile);
        std::shared_ptr<QENBondViewController> again;
        {
            auto bond = openBinding();
            ASSERT_TRUE(bond);
            ASSERT_TRUE(testsupport::bindHeld(host, accounts(), *bond, round.phone));
            if (round.leave) {
                ASSERT_TRUE(host.tap(*bond->navigationItem().leftBarButtonItem()->customView()));
                ASSERT_TRUE(host::settle(host));
                ASSERT_EQ(top(), profile);
                again = openBinding();
                ASSERT_TRUE(again);
            }
        }
        accounts().holdReplies(testsupport::kPhoneBindPath, false);
        ASSERT_TRUE(waitFor([&] { return user->phone == round.phone; })) << "the number is kept";
        settle();
        EXPECT_EQ(QENUserInfo::sharedInstance().phone, round.phone);
        if (round.leave) {
            EXPECT_EQ(top(), again) << "the late reply popped the binding the user opened again";
            EXPECT_EQ(navigation->viewControllers().size(), 2u);
        } else {
            EXPECT_EQ(top(), profile) << "the binding screen gives way to the profile";
            EXPECT_EQ(navigation->viewControllers().size(), 1u);
        }
        again.reset();
        profile.reset();
        window->setRootViewController(nullptr);
        settle();
    }
}

} // namespace
