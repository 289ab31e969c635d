// A login a store page asks for, walked in the real GTK window at scale 1 and
// 2 by real clicks and keys: the newcomer page's 去领取, the question, the
// SMS-code login with the code from the account stand-in's outbox; then the
// page loads once more as the new user and shows the gift to take.
#include "account/QENUserCenterConfig.h"
#include "account/QENUserCenterNetwork.h"
#include "account/session/LoginModuleAction.h"
#include "accountscreens/QENCheckIdentifyingCodeViewController.h"
#include "accountscreens/QENLoginViewController.h"
#include "accountscreens/QENMessageVerifyViewController.h"
#include "bookdata/RCBookManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PercentEscape.h"
#include "storepages/DUVOLeftSideWebVCtrl.h"
#include "storepages/StorePageSupport.h"
#include "tests/app/AccountWindowFixture.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

constexpr const char* kNewPhone = "13700137021";
constexpr const char* kKnownPhone = "13700137022";

class PageLoginWindowTest : public AccountWindowFixture<ScaledWindowFixture> {
protected:
    void SetUp() override
    {
        AccountWindowFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        m_observation = foundation::NotificationCenter::defaultCenter().addObserver(
            LoginModuleAction::kLoginSuccessNotification,
            [this](const foundation::Notification&) { ++announced; });
    }
    void TearDown() override
    {
        m_observation = {};
        AccountWindowFixture::TearDown();
    }

    // An account of that number, registered by SMS code before the app asks.
    void registerAccount(const std::string& phone)
    {
        const std::string project = QENUserCenterConfig::kProjectionIDDefault;
        bool sent = false;
        QENUserCenterNetwork::sendRegisterMobileVerificationCodeWithProjectId(
            project, "", phone, [&](const foundation::Value&) { sent = true; }, nullptr);
        ASSERT_TRUE(waitFor([&] { return sent; }, "the registration code sent"));
        bool made = false;
        QENUserCenterNetwork::registerWithProjectId(
            project, phone, "page login 7", account().lastCodeTo(phone),
            [&](const foundation::Value& reply) { made = reply.value("code", 0) == 200; }, nullptr);
        ASSERT_TRUE(waitFor([&] { return made; }, "the account registered"));
    }

    // The page's 去领取, the question's 去登录, and the SMS-code login of `phone`.
    void logInFromThePage(
        const std::shared_ptr<RCBookWebViewBaseViewController>& page, const std::string& phone)
    {
        const ui::Point button = placeOf(page->bookWebView(), "[data-bridge=\"jumpToLogin\"]");
        ASSERT_GE(button.x, 0) << "the page offers no login: " << page->bookWebView()->url();
        click(button);
        std::shared_ptr<ui::AlertController> ask;
        ASSERT_TRUE(until([&] { return (ask = top<ui::AlertController>()) != nullptr; }));
        EXPECT_EQ(ask->message(), "请先登录或注册");
        auto go = alertButton(*ask->view(), "去登录");
        ASSERT_TRUE(go);
        click(*go);

        std::shared_ptr<QENLoginViewController> login;
        ASSERT_TRUE(until([&] { return (login = top<QENLoginViewController>()) != nullptr; }));
        click(*login->messageLoginButton());
        std::shared_ptr<QENMessageVerifyViewController> number;
        ASSERT_TRUE(until([&] { return (number = top<QENMessageVerifyViewController>()) != nullptr; }));
        click(*number->mobileField());
        typeKeys(phone);
        click(*number->finishButton()->button());
        std::shared_ptr<QENCheckIdentifyingCodeViewController> code;
        ASSERT_TRUE(until([&] {
            code = top<QENCheckIdentifyingCodeViewController>();
            return code && code->timeCount() > 0;
        }));
        click(*code->verifyTextField());
        typeKeys(account().lastCodeTo(phone));
        click(*code->nextStepBtn()->button());
        // Adopted and synced with the book service: the app's own reactions have run.
        ASSERT_TRUE(until([&] { return announced == 1; })) << "the login was not announced";
    }

    // The user a page address was asked for: its "param", decoded.
    static foundation::Value userOfAddress(const std::string& url)
    {
        const auto query = url.find('?');
        if (query == std::string::npos)
            return {};
        for (const auto& [name, value] :
            foundation::PercentEscape::formFields(std::string_view(url).substr(query + 1)))
            if (name == "param")
                if (auto json = RCBookManager::decodeData(value, RCBookManager::xorKey()))
                    return foundation::Value::parse(*json, nullptr, false);
        return {};
    }

    // After the login, `page()` (the page on show then) loads once more: as
    // the new user, on the newcomer page, which offers the gift, not a login.
    void expectThePageSignedIn(const std::function<std::shared_ptr<RCBookWebViewBaseViewController>()>& page,
        const std::string& before, const std::string& shot)
    {
        auto user = DUVOApplication::sharedApplication().user();
        ASSERT_TRUE(user);
        ASSERT_EQ(user->is_auto_register, 0);
        std::shared_ptr<RCBookWebViewBaseViewController> shown;
        ASSERT_TRUE(until([&] {
            shown = page();
            return loaded(shown) && shown->bookWebView()->url() != before;
        })) << "no page loaded after the login";
        const std::string url = shown->bookWebView()->url();
        EXPECT_EQ(StorePageSupport::pathOf(url).rfind("/store/activity/", 0), 0u) << url;
        const foundation::Value asked = userOfAddress(url);
        EXPECT_TRUE(asked.is_object()) << "loaded without a user: " << url;
        if (asked.is_object()) {
            EXPECT_EQ(asked.value("passid", 0LL), user->passid) << url;
            EXPECT_EQ(asked.value("is_auto_register", -1), 0) << url;
        }
        EXPECT_EQ(evaluate(shown->bookWebView(),
                      "[!!document.getElementById('gift'),"
                      "!!document.querySelector('[data-bridge=\"jumpToLogin\"]')]"),
            "[true,false]")
            << url;
        EXPECT_FALSE(top<ui::AlertController>()) << "a login is asked for again";
        waitForRepaints();
        screenShows([](GdkPixbuf*) { return true; });
        saveShot(shot + "_at_" + std::to_string(GetParam()) + "x.png");
    }

    int announced = 0;

private:
    foundation::Observation m_observation;
};

// Side menu, 新人礼包, 去领取 and a new number's login: the page came back
// asking for a login, loaded without the user (its address took the
// parameter into its path).
TEST_P(PageLoginWindowTest, aLoginAskedByTheMenusNewcomerPageShowsThatPageSignedIn)
{
    openSideMenu();
    ASSERT_TRUE(until([&] { return host.findByText("新人礼包") != nullptr; }));
    click(*host.findByText("新人礼包"));
    std::shared_ptr<DUVOLeftSideWebVCtrl> gift;
    ASSERT_TRUE(until([&] {
        gift = std::dynamic_pointer_cast<DUVOLeftSideWebVCtrl>(topOfRoot());
        return loaded(gift);
    }));
    const std::string before = gift->bookWebView()->url();
    logInFromThePage(gift, kNewPhone);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(topOfRoot(), gift) << "the menu's page was left";
    expectThePageSignedIn([&] { return gift; }, before, "menu_newcomer_signed_in");
}

// The store's 活动 link, 去领取 and a known number's login: the store tab's
// reload after a login put its start page in place of the page the login
// was asked for.
TEST_P(PageLoginWindowTest, aLoginAskedByTheStoresActivityPageShowsThatPageSignedIn)
{
    registerAccount(kKnownPhone);
    showStore();
    click(placeOf(storePage()->bookWebView(), "a[href=\"/store/activity/welcome\"]"));
    ASSERT_TRUE(until([&] {
        return loaded(storePage())
            && StorePageSupport::pathOf(storePage()->bookWebView()->url()) == "/store/activity/welcome";
    }));
    const std::string before = storePage()->bookWebView()->url();
    logInFromThePage(storePage(), kKnownPhone);
    if (HasFatalFailure())
        return;
    expectThePageSignedIn([&] { return storePage(); }, before, "store_activity_signed_in");
}

INSTANTIATE_TEST_SUITE_P(AtScale, PageLoginWindowTest, ::testing::Values(1, 2), scaleName);

} // namespace
