// The profile's avatar through the platform's photo picker: a picked PNG is
// scaled, re-encoded and uploaded to the stand-in account service, and the
// menu header shows it after a restart, also when the profile was left
// before the upload answered; a cancel changes nothing; an
// unreadable file, or a source the device lacks, says so.
#include "account/QENUserCenterConfig.h"
#include "account/QENUserCenterNetwork.h"
#include "account/session/UserInfoManager.h"
#include "platform/foundation/Settings.h"
#include "platform/host/ScriptedImagePicker.h"
#include "platform/ui/AlertController.h"
#include "sidemenu/DUVOEditProfile.h"
#include "sidemenu/DUVOLeftSideVCtrl.h"
#include "tests/sidemenu/SideMenuFixture.h"
#include "tests/support/Exchanges.h"
#include "tools/accountservice/AccountService.h"

#include <cairo.h>
#include <cstdlib>
#include <fstream>

using foundation::Value;

namespace {

constexpr const char* kAccountBaseURLSetting = "account_service_base_url";
constexpr const char* kPhone = "13900139000";

} // namespace

class AvatarPickTest : public SideMenuFixture {
protected:
    void SetUp() override
    {
        SideMenuFixture::SetUp();
        m_accountData = std::make_unique<testsupport::TempDir>();
        m_account = std::make_unique<accountservice::AccountService>(m_accountData->path());
        ASSERT_NE(m_account->start(), 0);
        setenv(foundation::Settings::environmentName(kAccountBaseURLSetting).c_str(),
            m_account->baseUrl().c_str(), 1);
    }
    void TearDown() override
    {
        // The service stops first and the run loop is drained after it, so work still queued runs
        // while the fixture's own parts are there.
        m_account->stop();
        foundation::RunLoop::drain();
        unsetenv(foundation::Settings::environmentName(kAccountBaseURLSetting).c_str());
        SideMenuFixture::TearDown();
    }

    // One client request, waited for; the reply, or null on failure.
    Value send(
        const std::function<void(QENUserCenterNetwork::SucceedBlock, QENUserCenterNetwork::FailedBlock)>&
            request)
    {
        // Both blocks share ownership of the slot, so an answer that comes after the wait gave up
        // still writes into live memory. An unset slot means no answer yet, while a failure stores
        // a null Value and ends the wait; a timeout also comes out as null.
        auto reply = std::make_shared<std::optional<Value>>();
        request([reply](const Value& value) { *reply = value; },
            [reply](const QENUserCenterNetwork::Failure&) { *reply = Value(); });
        EXPECT_TRUE(waitFor([reply] { return reply->has_value(); }));
        return reply->value_or(Value());
    }
    // A registered account with a password, logged in: its cookie.
    std::string registerAccount()
    {
        const std::string mid = QENUserCenterConfig::kProjectionIDDefault;
        send([&](auto ok, auto no) {
            QENUserCenterNetwork::sendRegisterMobileVerificationCodeWithProjectId(
                mid, std::nullopt, kPhone, ok, no);
        });
        const std::string code = m_account->lastCodeTo(kPhone);
        send([&](auto ok, auto no) {
            QENUserCenterNetwork::registerWithProjectId(mid, kPhone, "secret1", code, ok, no);
        });
        Value login = send([&](auto ok, auto no) {
            QENUserCenterNetwork::loginWithUsername(kPhone, "secret1", std::nullopt, ok, no);
        });
        return login.is_object() && login.contains("data") ? login["data"].value("I", "") : "";
    }
    // A registered account signed in, a photo of one colour ready to be
    // picked; null on failure.
    std::shared_ptr<User> signInWithPhoto(ui::Color color, ui::Size size)
    {
        const std::string cookie = registerAccount();
        const auto photo = home() / "photo.png";
        if (cookie.empty() || !ui::Image::filled(color, size)->writePng(photo))
            return nullptr;
        auto user = signIn(true);
        user->cookie = cookie;
        user->username = kPhone;
        DUVOApplication::sharedApplication().persistentUser();
        picker.chooseFile(photo);
        return user;
    }
    // The profile page with the action sheet's button `title` chosen.
    void choose(DUVOEditProfile& page, const std::string& title)
    {
        // The first row opens the sheet. An ASSERT that fails in here ends choose alone; the test
        // that called it goes on.
        page.didSelectRow(*page.tableView(), { 0, 0 });
        settle();
        auto sheet = std::dynamic_pointer_cast<ui::AlertController>(page.presentedViewController());
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(sheet->chooseAction(title));
        settle();
    }
    std::filesystem::path writeFile(const std::string& name, const std::string& bytes)
    {
        const auto file = home() / name;
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the picker gets its path.
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    std::size_t uploads() const
    {
        std::size_t seen = 0;
        for (const auto& request : m_account->requests())
            seen += request.path == "/clientapi/avatar/upload.php";
        return seen;
    }

    // Declared before the service, so the directory is destroyed after the service that was given
    // its path.
    std::unique_ptr<testsupport::TempDir> m_accountData;
    std::unique_ptr<accountservice::AccountService> m_account;
    host::ScriptedImagePicker picker;
};

TEST_F(AvatarPickTest, aPickedPngIsUploadedAndTheMenuHeaderShowsItAfterARestart)
{
    // A large orange photo, as a PNG file.
    auto user = signInWithPhoto(ui::Color::rgb(240, 120, 20), { 1200, 800 });
    ASSERT_TRUE(user);
    auto page = std::make_shared<DUVOEditProfile>();
    show(page);
    choose(*page, "从相册获取");
    // The address arrives with a second request, sent after the upload was answered, so a filled
    // avatarURL means both are through.
    ASSERT_TRUE(waitFor([&] { return user->avatarURL && !user->avatarURL->empty(); }));
    settle();
    EXPECT_EQ(picker.asked(), std::vector { ui::ImagePickerSource::PhotoLibrary });
    ASSERT_EQ(uploads(), 1u);
    ASSERT_TRUE(page->headImage());
    EXPECT_EQ(page->headImage()->size().width, DUVOEditProfile::kAvatarSide);
    // 1200 by 800 scaled to a width of 300 gives 800 * 300 / 1200 = 200.
    EXPECT_EQ(page->headImage()->size().height, 200);
    for (const auto& request : m_account->requests())
        if (request.path == "/clientapi/avatar/upload.php") {
            ASSERT_EQ(request.files.size(), 1u);
            // The picked file is a PNG; JPEG data begins with FF D8 FF, so this tells a new
            // encoding from the file sent on as it is.
            EXPECT_TRUE(request.files[0].content.starts_with("\xff\xd8\xff")) << "re-encoded as JPEG";
        }
    shoot("sidemenu_profile_new_avatar");

    // A restart: the session's user comes back from the store, the menu
    // header loads the stored avatar address.
    waitForStoreWriters();
    page.reset();
    // The user is read anew from the store, while user still points to the record from before, for
    // the comparison of the two addresses.
    DUVOApplication::sharedApplication().setUser(UserInfoManager::userInfo());
    ASSERT_TRUE(DUVOApplication::sharedApplication().user());
    EXPECT_EQ(DUVOApplication::sharedApplication().user()->avatarURL, user->avatarURL);
    service().queueReply("version.menu", bookservice::ScriptedReply::stalled());
    auto menu = std::make_shared<DUVOLeftSideVCtrl>();
    show(menu);
    auto orange = [&] {
        auto shown = menu->avatarImgv()->image();
        if (!shown)
            return false;
        // Takes the middle pixel, with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
        // JPEG loses a little, so the photo's 240, 120, 20 is accepted within bounds, not exactly.
        const unsigned pixel = shown->pixel(shown->pixelWidth() / 2, shown->pixelHeight() / 2);
        const int r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
        return r > 200 && g > 90 && g < 150 && b < 60;
    };
    ASSERT_TRUE(waitFor([&] {
        settle(0.1);
        return orange();
    }));
    shoot("sidemenu_menu_new_avatar");
}

TEST_F(AvatarPickTest, aProfileLeftBeforeTheUploadAnsweredStillStoresTheNewAvatar)
{
    auto user = signInWithPhoto(ui::Color::rgb(20, 120, 240), { 600, 600 });
    ASSERT_TRUE(user);
    const std::string upload = "/clientapi/avatar/upload.php";
    // Held before the photo is chosen, so the upload cannot be answered while the page is still on
    // screen.
    m_account->holdReplies(upload, true);

    auto page = std::make_shared<DUVOEditProfile>();
    show(page);
    choose(*page, "从相册获取");
    ASSERT_TRUE(waitFor([&] { return m_account->heldReplies() == 1; }));
    std::weak_ptr<DUVOEditProfile> left = page;
    // Showing another controller and resetting page gives up the test's holds on the profile; left
    // watches it without keeping it alive.
    show(std::make_shared<ui::ViewController>());
    page.reset();

    m_account->holdReplies(upload, false);
    // The upload's reply handled, then the request for the new link it sends.
    ASSERT_TRUE(testsupport::settleExchanges());
    ASSERT_TRUE(testsupport::settleExchanges());
    settle();
    ASSERT_TRUE(user->avatarURL && !user->avatarURL->empty()) << "the new avatar's link was dropped";
    EXPECT_FALSE(left.lock()) << "the page is let go once the upload answered";
}

TEST_F(AvatarPickTest, aCancelChangesNothingAndAnUnreadableFileOrAMissingCameraSaysSo)
{
    auto user = signIn(true);
    // No account is registered here: no upload is expected to reach the service, so a made-up
    // cookie will do.
    user->cookie = "cookie";
    auto page = std::make_shared<DUVOEditProfile>();
    show(page);

    picker.cancel();
    choose(*page, "从相册获取");
    EXPECT_FALSE(page->headImage());
    EXPECT_TRUE(shown.texts().empty());

    // The PNG signature with junk behind it: the file looks like a picture by its first bytes but
    // cannot be decoded.
    picker.chooseFile(writeFile("broken.png", "\x89PNG\r\n\x1a\nnot really"));
    choose(*page, "从相册获取");
    ASSERT_TRUE(waitFor([&] {
        settle(0.1);
        return !shown.texts().empty();
    }));
    EXPECT_EQ(shown.texts().back(), DUVOEditProfile::kUnreadablePhoto);

    choose(*page, "拍照");
    ASSERT_TRUE(waitFor([&] {
        settle(0.1);
        // The message about the broken file is still in the list, so a size of 2 means one new
        // message.
        return shown.texts().size() == 2;
    }));
    EXPECT_EQ(shown.texts().back(), DUVOEditProfile::kNoCamera);
    EXPECT_FALSE(page->headImage());
    EXPECT_EQ(uploads(), 0u);
    EXPECT_FALSE(user->avatarURL);
}
