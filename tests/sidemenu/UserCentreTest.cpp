/*
 * Checks the user page against the state of the signed-in user: the header texts, the badges on
 * its rows, the pages that rows and avatar open, and the refresh after a login. One test fills in
 * the user's fields before the page is shown; the other changes them afterwards and posts the
 * login notification. Login pages come from a factory in the shared AccountPageLinks, which the
 * fixture resets after each test.
 */
#include "account/session/AccountPageLinks.h"
#include "account/session/LoginModuleAction.h"
#include "platform/foundation/NotificationCenter.h"
#include "sidemenu/DUVOBookMineVCtrl.h"
#include "sidemenu/DUVOFeedbackVCtrl.h"
#include "sidemenu/DUVOIndividualCenterVCtrl.h"
#include "tests/sidemenu/SideMenuFixture.h"

class UserCentreTest : public SideMenuFixture {
protected:
    void TearDown() override
    {
        // AccountPageLinks is shared by the whole process, and a factory set by a test may capture
        // that test's locals by reference, so it must not outlive the test.
        AccountPageLinks::shared() = AccountPageLinks();
        SideMenuFixture::TearDown();
    }
    std::shared_ptr<DUVOBookMineCell> row(DUVOBookMineVCtrl& page, int section, int row)
    {
        // Gives null when the cell is absent or of another type; callers that dereference the
        // result directly rely on the row being there.
        return std::dynamic_pointer_cast<DUVOBookMineCell>(page.tableView()->cellForRow({ section, row }));
    }
};

TEST_F(UserCentreTest, theAvatarFolderIsThePassIdInThousands)
{
    // A folder spans 3000 ids, counted from 1: 1 and 3000 both fall in folder 1, and 3001 is the
    // first in folder 2.
    EXPECT_NE(DUVOBookMineVCtrl::avatarURL(3000).find("/member/avatar/1/3000_big.jpg"), std::string::npos);
    EXPECT_NE(DUVOBookMineVCtrl::avatarURL(3001).find("/member/avatar/2/3001_big.jpg"), std::string::npos);
    EXPECT_NE(DUVOBookMineVCtrl::avatarURL(1).find("/member/avatar/1/1_big.jpg"), std::string::npos);
}

TEST_F(UserCentreTest, theHeaderAndTheBadgesFollowTheUser)
{
    struct Case {
        std::int64_t propmt, message, checkin;
        bool newbieNote, newbieDot, feedbackDot;
        const char* signIn;
    };
    // Only checkin 1 reads as signed in; 0 and 2 both keep the plain label.
    for (const Case& c : { Case { 0, 3, 1, false, false, true, "已签到" },
             Case { 1, 0, 0, true, true, false, "签到" }, Case { 2, 1, 2, true, true, true, "签到" } }) {
        // Folds the inputs into one number that names the case in a failure: 0, 3, 1 gives 31 and
        // 2, 1, 2 gives 212.
        SCOPED_TRACE(c.propmt * 100 + c.message * 10 + c.checkin);
        auto user = signIn(true);
        user->propmt = c.propmt;
        user->message = c.message;
        user->checkin = c.checkin;
        user->currency_total = 320;
        auto page = std::make_shared<DUVOBookMineVCtrl>();
        show(page);
        EXPECT_EQ(page->checkInBtn()->titleForState(ui::ControlStateNormal), c.signIn);
        EXPECT_EQ(page->nickName()->text(), "读者甲");
        EXPECT_EQ(page->balanceLabel()->text(), "余额：320 阅读币");
        // Counted in characters, index 3 is the first digit of 320, just after the label and its
        // colon.
        EXPECT_EQ(page->balanceLabel()->colorAt(3), ui::Color::rgb(255, 128, 0));
        auto newbie = row(*page, 1, 0), feedback = row(*page, 1, 1);
        ASSERT_TRUE(newbie && feedback);
        EXPECT_EQ(newbie->cellTitle()->text(), "新手奖励");
        EXPECT_EQ(!newbie->coinLabel()->isHidden(), c.newbieNote);
        EXPECT_EQ(!newbie->redDotImgV()->isHidden(), c.newbieDot);
        EXPECT_EQ(!feedback->redDotImgV()->isHidden(), c.feedbackDot);
        EXPECT_TRUE(feedback->coinLabel()->isHidden());
        EXPECT_EQ(row(*page, 2, 0)->loginOrChangeLabel()->text(), "切换帐号");
        EXPECT_TRUE(page->navigationController()->isNavigationBarHidden());
    }
}

TEST_F(UserCentreTest, itsRowsOpenTheirPagesAndALoginRefreshesIt)
{
    auto user = signIn(false);
    int logins = 0;
    AccountPageLinks::shared().makeLogin = [&logins]() -> std::shared_ptr<ui::ViewController> {
        ++logins;
        return std::make_shared<DUVOVCtrl>();
    };
    auto page = std::make_shared<DUVOBookMineVCtrl>();
    auto navigation = show(page);
    EXPECT_EQ(row(*page, 2, 0)->loginOrChangeLabel()->text(), "登录帐号");

    // Feedback.
    page->tableView()->selectRow(ui::IndexPath { 1, 1 }, false, ui::TableViewScrollPosition::None);
    page->didSelectRow(*page->tableView(), { 1, 1 });
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<DUVOFeedbackVCtrl>(top()));
    navigation->popToRootViewController(false);
    settle();

    // The avatar of an anonymous user opens the login page.
    ASSERT_TRUE(host.tap(*page->iconImgv()));
    settle();
    EXPECT_EQ(logins, 1);
    // The user page and the login page; the count holds only because the feedback page was popped
    // before.
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    navigation->popToRootViewController(false);
    settle();

    // A page not built yet says so.
    page->didSelectRow(*page->tableView(), { 1, 0 });
    EXPECT_EQ(shown.texts().back(), std::string("新手奖励") + SideMenuLinks::kNotBuiltSuffix);

    // After a login the header shows the new user.
    user->is_auto_register = 0;
    user->nickname = "新名字";
    // The fields above were changed on the user object itself, so the post is what prompts the
    // header to read them again.
    foundation::NotificationCenter::defaultCenter().post(LoginModuleAction::kLoginSuccessNotification);
    settle();
    EXPECT_EQ(page->nickName()->text(), "新名字");
}
