#include "platform/foundation/Settings.h"
#include "platform/host/Driving.h"
#include "platform/ui/AlertController.h"
#include "shell/BuildNumber.h"
#include "sidemenu/DUVOAboutVCtrl.h"
#include "sidemenu/DUVOEditProfile.h"
#include "sidemenu/EditNickNameVCtrl.h"
#include "sidemenu/RCProtocolController.h"
#include "sidemenu/RCProtocolViewController.h"
#include "stats/RCSettings.h"
#include "tests/sidemenu/SideMenuFixture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string_view>

using foundation::Value;

class AccountPagesTest : public SideMenuFixture { };

// A setting given through the environment for one test, then as it was.
class ScopedSetting {
public:
    ScopedSetting(std::string_view key, const char* value)
        : m_name(foundation::Settings::environmentName(key))
    {
        // The old value is copied, since the pointer from getenv may no longer hold once setenv
        // changes the variable. A variable that was not set leaves m_before empty, which differs
        // from one set to an empty text.
        if (const char* before = std::getenv(m_name.c_str()))
            m_before = before;
        setenv(m_name.c_str(), value, 1);
    }
    ~ScopedSetting()
    {
        if (m_before)
            setenv(m_name.c_str(), m_before->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    // A copy would put the old value back a second time, perhaps over a setting made in between;
    // deleting the copy also rules out moves.
    ScopedSetting(const ScopedSetting&) = delete;
    ScopedSetting& operator=(const ScopedSetting&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_before;
};

TEST_F(AccountPagesTest, theProfileMasksThePhoneAndAQQUserHasNoPasswordRow)
{
    struct Case {
        std::optional<std::string> phone;
        std::string shown;
    };
    // No number and an empty one read alike. Eleven digits keep the first three and, from the
    // eighth on, the last four; seven digits keep three and have no tail left; five keep one.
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
    // The page reads the record signIn returned, so renaming the user is enough to bring the
    // password section back; reloadData makes the table count its sections afresh, from 2 to 3.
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
    // The text of the last HUD on the page; with no HUD it is an empty text, so the lambda never
    // calls back() on an empty list.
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
    // The proportions are kept: a width of 1200 becomes 300, so the height becomes 900 * 300 /
    // 1200 = 225.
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

// A refusal: the alert "提示" says the change failed with the service's
// message; its "确定" empties the field and puts the cursor back in it, and
// the nickname stays as it was.
TEST_F(AccountPagesTest, aRefusedNicknameSaysTheChangeFailed)
{
    auto user = signIn(true);
    auto page = std::make_shared<EditNickNameVCtrl>();
    show(std::make_shared<DUVOBaseVCtrl>())->pushViewController(page, false);
    settle();
    struct Case {
        foundation::Value reply;
        std::string shown;
    };
    // The service's message is put after "修改失败，"; a refusal without one ends in the advice to
    // check the network. Both rounds run on the same page, so the first must leave it fit for
    // another try.
    for (const Case& c :
        { Case { Value { { "status", 0 }, { "message", "昵称已存在" } }, "修改失败，昵称已存在" },
            Case { Value { { "status", 0 } }, "修改失败，请检查网络" } }) {
        SCOPED_TRACE(c.shown);
        // Queued before the tap, so that this request gets the refusal and not the service's
        // ordinary answer.
        service().queueReply("login.modifyUserInfo", bookservice::ScriptedReply::json(c.reply));
        page->textFeild()->setText("新昵称");
        ASSERT_TRUE(host.tap(*page->downBtn()));
        std::shared_ptr<ui::AlertController> alert;
        // The predicate keeps the alert it finds; the cast gives null both when nothing is
        // presented and when it is some other controller, so the wait goes on.
        ASSERT_TRUE(waitFor([&] {
            alert = std::dynamic_pointer_cast<ui::AlertController>(page->presentedViewController());
            return alert != nullptr;
        }));
        settle();
        EXPECT_EQ(alert->title(), "提示");
        EXPECT_EQ(alert->message(), c.shown);
        ASSERT_TRUE(host::chooseAlertButton(host, "确定"));
        settle();
        EXPECT_FALSE(page->presentedViewController());
        EXPECT_EQ(page->textFeild()->text(), "");
        EXPECT_TRUE(page->textFeild()->isFirstResponder());
        EXPECT_EQ(top(), page);
        EXPECT_EQ(user->nickname, std::optional<std::string>("读者甲"));
    }
}

// The about page's four rows: the version line carries the short version
// (not the build number), the others the deployment's contact lines. The
// privacy statement shows its own title, whatever the opener set, and the
// text of its resource file.
TEST_F(AccountPagesTest, theAboutAndAgreementPagesShowTheirTexts)
{
    // These live to the end of the test, so the values hold while the rows are read. The build
    // number differs from the version, so it would show if it got into the version line.
    const ScopedSetting version(RCSettings::kAppVersion, "2.7.5");
    const ScopedSetting build(BuildNumber::kSetting.key, "417");
    const ScopedSetting site(DUVOAboutVCtrl::kSiteSetting.key, "https://books.example.org");
    auto about = std::make_shared<DUVOAboutVCtrl>();
    show(about);
    ASSERT_EQ(about->tableView()->numberOfRows(0), 4);
    const std::string expected[] = { "版本信息：V2.7.5", "官方网址：https://books.example.org",
        std::string("官方邮箱：") + DUVOAboutVCtrl::kEmailSetting.defaultValue,
        std::string("官方QQ群：") + DUVOAboutVCtrl::kQQGroupSetting.defaultValue };
    for (int row = 0; row < 4; ++row) {
        auto cell = about->tableView()->cellForRow({ 0, row });
        ASSERT_TRUE(cell) << row;
        EXPECT_EQ(cell->textLabel()->text(), expected[row]);
    }
    shoot("sidemenu_about");
    auto agreement = std::make_shared<RCProtocolController>();
    agreement->setType(RCProtocolController::PrivacyStatement);
    agreement->setTitle("别的标题");
    show(agreement);
    EXPECT_EQ(agreement->title(), "kavo隐私声明");
    std::ifstream file(testsupport::sourceDir() / "resources" / "kavo隐私声明.txt", std::ios::binary);
    const std::string statement { std::istreambuf_iterator<char>(file), {} };
    // A file that could not be opened reads as an empty text, which would match an empty page;
    // this stops the test before that.
    ASSERT_FALSE(statement.empty());
    EXPECT_EQ(agreement->textView()->text(), statement);
    shoot("sidemenu_agreement");
}

// The built-in viewer: each type its own title and text, the text laid out
// 5 pt in and 10 pt narrower than the page, scrolling 100 pt past it; the
// back button pops it and the bar shows each time it comes on screen.
TEST_F(AccountPagesTest, theBuiltInAgreementViewerShowsItsTextByType)
{
    // Type 9 stands for a number without a title of its own: it gets the title of type 0.
    struct Case {
        int type;
        const char* title;
    } cases[] = { { 0, "服务协议" }, { 1, "隐私声明" }, { 2, "用户协议" }, { 9, "服务协议" } };
    std::set<std::string> texts;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto root = std::make_shared<DUVOBaseVCtrl>();
        // The root hides the bar, so a bar seen after the push is the pushed page's doing and not
        // left over.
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
        // insert reports false for a text already in the set, so types 0 to 2 must differ from one
        // another; type 9 is left out since it may repeat one of them.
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
