#include "platform/ui/AlertController.h"
#include "sidemenu/DUVOAboutVCtrl.h"
#include "sidemenu/DUVOEditProfile.h"
#include "sidemenu/EditNickNameVCtrl.h"
#include "sidemenu/RCProtocolController.h"
#include "sidemenu/RCProtocolViewController.h"
#include "tests/sidemenu/SideMenuFixture.h"

#include <set>

using foundation::Value;

class AccountPagesTest : public SideMenuFixture { };

TEST_F(AccountPagesTest, theProfileMasksThePhoneAndAQQUserHasNoPasswordRow)
{
    struct Case {
        std::optional<std::string> phone;
        std::string shown;
    };
    for (const Case& c : { Case { std::nullopt, "未绑定手机号" }, Case { "", "未绑定手机号" },
             Case { "13812345678", "138***5678" }, Case { "1234567", "123***" }, Case { "12345", "1***" } })
        EXPECT_EQ(DUVOEditProfile::maskedPhone(c.phone), c.shown);
    EXPECT_TRUE(DUVOEditProfile::isQQUserName("QQ_reader"));
    EXPECT_TRUE(DUVOEditProfile::isQQUserName("qq123"));
    EXPECT_FALSE(DUVOEditProfile::isQQUserName("Qq123"));

    auto user = signIn(true);
    user->username = "QQ_reader";
    auto page = std::make_shared<DUVOEditProfile>();
    show(page);
    EXPECT_EQ(page->tableView()->numberOfSections(), 2);
    user->username = "reader";
    page->tableView()->reloadData();
    EXPECT_EQ(page->tableView()->numberOfSections(), 3);
    shoot("sidemenu_profile");
}

TEST_F(AccountPagesTest, anAvatarUploadSaysSuccessOnlyForCode200)
{
    signIn(true);
    auto page = std::make_shared<DUVOEditProfile>();
    show(page);
    auto told = [&] {
        auto huds = ui::ProgressHUD::allOn(*page->view());
        return huds.empty() ? std::string() : huds.back()->labelText();
    };
    page->uploadAnswered(Value { { "code", 403 }, { "msg", "图片格式不支持" } });
    EXPECT_EQ(told(), "图片格式不支持");
    page->uploadAnswered(Value { { "code", 500 } });
    EXPECT_EQ(told(), DUVOEditProfile::kUploadFailed);
    page->uploadAnswered(Value { { "code", 200 }, { "msg", "上传成功" } });
    EXPECT_EQ(told(), DUVOEditProfile::kUploaded);
    // A large photo is scaled down before it is encoded.
    auto photo = ui::Image::filled(ui::Color::rgb(10, 120, 200), { 1200, 900 });
    auto scaled = DUVOEditProfile::avatarForUpload(*photo);
    EXPECT_EQ(scaled->size().width, DUVOEditProfile::kAvatarSide);
    EXPECT_EQ(scaled->size().height, 225);
}

TEST_F(AccountPagesTest, aNicknameChangeReachesTheSessionUser)
{
    auto user = signIn(true);
    const auto userName = user->username;
    auto root = std::make_shared<DUVOBaseVCtrl>();
    auto navigation = show(root);
    auto page = std::make_shared<EditNickNameVCtrl>();
    navigation->pushViewController(page, false);
    settle();
    page->textFeild()->setText("新昵称");
    page->downAction();
    ASSERT_TRUE(waitFor([&] { return user->nickname == std::optional<std::string>("新昵称"); }));
    settle();
    EXPECT_EQ(top(), root) << "back on the page before";
    EXPECT_EQ(user->username, userName) << "the user name is the account's";
}

TEST_F(AccountPagesTest, aRefusedNicknameSaysTheChangeFailed)
{
    signIn(true);
    auto page = std::make_shared<EditNickNameVCtrl>();
    show(std::make_shared<DUVOBaseVCtrl>())->pushViewController(page, false);
    settle();
    struct Case {
        foundation::Value reply;
        std::string shown;
    };
    for (const Case& c :
        { Case { Value { { "status", 0 }, { "message", "昵称已存在" } }, "修改失败，昵称已存在" },
            Case { Value { { "status", 0 } }, "修改失败，请检查网络" } }) {
        service().queueReply("login.modifyUserInfo", bookservice::ScriptedReply::json(c.reply));
        page->textFeild()->setText("新昵称");
        page->downAction();
        std::shared_ptr<ui::AlertController> alert;
        ASSERT_TRUE(waitFor([&] {
            alert = std::dynamic_pointer_cast<ui::AlertController>(page->presentedViewController());
            return alert != nullptr;
        }));
        EXPECT_EQ(alert->message(), c.shown);
        page->dismissViewController(false, nullptr);
        settle();
    }
}

TEST_F(AccountPagesTest, theAboutAndAgreementPagesShowTheirTexts)
{
    auto about = std::make_shared<DUVOAboutVCtrl>();
    show(about);
    ASSERT_EQ(about->tableView()->numberOfRows(0), 4);
    EXPECT_EQ(DUVOAboutVCtrl::lines().front().rfind("版本信息：V", 0), 0u);
    shoot("sidemenu_about");
    auto agreement = std::make_shared<RCProtocolController>();
    agreement->setType(RCProtocolController::PrivacyStatement);
    agreement->setTitle("别的标题");
    show(agreement);
    EXPECT_EQ(agreement->title(), "kavo隐私声明");
    EXPECT_FALSE(agreement->textView()->text().empty());
    shoot("sidemenu_agreement");
}

// The built-in viewer: each type its own title and text, the text laid out
// 5 pt in and 10 pt narrower than the page, scrolling 100 pt past it; the
// back button pops it and the bar shows each time it comes on screen.
TEST_F(AccountPagesTest, theBuiltInAgreementViewerShowsItsTextByType)
{
    struct Case {
        int type;
        const char* title;
    } cases[] = { { 0, "服务协议" }, { 1, "隐私声明" }, { 2, "用户协议" }, { 9, "服务协议" } };
    std::set<std::string> texts;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto root = std::make_shared<DUVOBaseVCtrl>();
        root->setPrefersNavigationBarHidden(true);
        auto navigation = show(root);
        auto page = std::make_shared<RCProtocolViewController>();
        page->setType(c.type);
        navigation->pushViewController(page, true);
        settle();
        EXPECT_EQ(page->title(), c.title);
        EXPECT_FALSE(navigation->isNavigationBarHidden());
        const std::string text = page->textLabel()->text();
        EXPECT_FALSE(text.empty());
        if (c.type <= 2)
            EXPECT_TRUE(texts.insert(text).second) << "a text of its own";
        const ui::Rect label = page->textLabel()->frame();
        EXPECT_EQ(label.origin.x, 5);
        EXPECT_EQ(label.origin.y, 5);
        EXPECT_EQ(label.width(), page->view()->bounds().width() - 10);
        EXPECT_GT(label.height(), 0);
        EXPECT_EQ(page->scrollView()->contentSize().height, label.height() + 100);
        EXPECT_TRUE(page->supportsOrientation(InterfaceOrientation::PortraitUpsideDown));
        EXPECT_FALSE(page->supportsOrientation(InterfaceOrientation::LandscapeLeft));
        // A page over it hid the bar: back on screen, it shows the bar again.
        auto barless = std::make_shared<DUVOBaseVCtrl>();
        barless->setPrefersNavigationBarHidden(true);
        navigation->pushViewController(barless, false);
        settle();
        EXPECT_TRUE(navigation->isNavigationBarHidden());
        navigation->popViewController(true);
        settle();
        EXPECT_FALSE(navigation->isNavigationBarHidden()) << "shown again when it comes back";
        page->back();
        settle();
        EXPECT_EQ(navigation->topViewController(), root);
    }
}
