#include "account/session/LoginModuleAction.h"
#include "bookdata/BookServiceSettings.h"
#include "bookdata/RCBookManager.h"
#include "bookdata/RecordAccess.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/web/JavascriptBridge.h"
#include "shell/Commons.h"
#include "sidemenu/DUVOLeftSideCell.h"
#include "sidemenu/DUVOLeftSideVCtrl.h"
#include "sidemenu/MarkupText.h"
#include "storepages/DUVOLeftSideWebVCtrl.h"
#include "tests/sidemenu/SideMenuFixture.h"
#include "tests/support/Exchanges.h"

using bookservice::ScriptedReply;
using foundation::Value;

namespace {

Value row(const std::string& order, const std::string& title, const std::string& type,
    const std::string& link, const std::string& param = "0", const std::string& remind = "0")
{
    return Value { { "order_num", order }, { "title", title }, { "type", type }, { "link", link },
        { "image", "sidebar_list_feedback_icon" }, { "desc", "说明<icon>1</icon>" }, { "param", param },
        { "remind", remind } };
}

} // namespace

class SideMenuTest : public SideMenuFixture {
protected:
    std::shared_ptr<DUVOLeftSideVCtrl> openMenu()
    {
        menu = std::make_shared<DUVOLeftSideVCtrl>();
        show(menu);
        return menu;
    }
    std::vector<std::string> titles()
    {
        std::vector<std::string> shown;
        for (const auto& row : menu->leftSideManager().currentCellInfos())
            shown.push_back(row.title);
        return shown;
    }
    void TearDown() override
    {
        menu.reset();
        SideMenuFixture::TearDown();
    }
    std::shared_ptr<DUVOLeftSideVCtrl> menu;
};

TEST_F(SideMenuTest, anAnonymousUserSeesTheBuiltInRowsTheBalanceAndTheLoginShortcut)
{
    signIn(false);
    service().queueReply("version.menu", ScriptedReply::stalled());
    openMenu();
    ASSERT_TRUE(waitForRoute("app.ajaxUserInfo"));
    ASSERT_TRUE(waitFor([&] { return menu->coinLabel()->text() == "余额：100 阅读币"; }));
    EXPECT_EQ(titles(), (std::vector<std::string> { "VIP免费书单", "阅读记录", "手机绑定", "问题反馈" }));
    EXPECT_EQ(menu->tableView()->numberOfRows(0), 4);
    EXPECT_FALSE(menu->loginBtn()->isHidden());
    // The balance's number is orange, the words keep the label's colour.
    EXPECT_EQ(menu->coinLabel()->colorAt(3), markup::iconColor());
    EXPECT_NE(menu->coinLabel()->colorAt(0), markup::iconColor());
    EXPECT_FALSE(DUVOApplication::sharedApplication().syncRecentRead()) << "the built-in row's param is 1";
    EXPECT_TRUE(menu->isAnyReminder()) << "an anonymous user always has news";
}

TEST_F(SideMenuTest, theServiceMenuReplacesTheRowsInOrderAndSurvivesARestart)
{
    signIn(true);
    int syncPosts = 0;
    auto observation = foundation::NotificationCenter::defaultCenter().addObserver(
        DUVOLeftSideManager::kSyncRecentReadFlagDidChangeNotification,
        [&](const foundation::Notification&) { ++syncPosts; });
    Value rows = Value::array({ row("10", "十", "2", "https://example.org/a"), row("9", "九", "1", "8", "2"),
        row("2", "阅读记录", "1", "7", "2") });
    service().queueReply(
        "version.menu", ScriptedReply::json(Value { { "status", 1 }, { "modified", 5 }, { "data", rows } }));
    openMenu();
    // The built-in rows show at once (three of them too): the reply is taken
    // once its version is stored.
    ASSERT_TRUE(waitFor([] { return DUVOLeftSideManager::lastModified() == "5"; }));
    EXPECT_EQ(titles(), (std::vector<std::string> { "阅读记录", "九", "十" })) << "\"10\" after \"9\"";
    EXPECT_TRUE(DUVOApplication::sharedApplication().syncRecentRead());
    EXPECT_GE(syncPosts, 1);
    waitForStoreWriters();

    // Another launch shows the stored rows before any reply.
    DUVOApplication::sharedApplication().setSyncRecentRead(false);
    service().queueReply("version.menu", ScriptedReply::stalled());
    service().clearRequests();
    openMenu();
    EXPECT_EQ(titles(), (std::vector<std::string> { "阅读记录", "九", "十" }));
    EXPECT_TRUE(DUVOApplication::sharedApplication().syncRecentRead());
    // Until it arrives it could take the reply queued for the next request.
    ASSERT_TRUE(waitForRoute("version.menu"));

    // A reply naming the version already applied changes nothing, whatever its rows.
    service().clearRequests();
    service().queueReply("version.menu",
        ScriptedReply::json(Value {
            { "status", 1 }, { "modified", 5 }, { "data", Value::array({ row("1", "新", "1", "4") }) } }));
    openMenu();
    ASSERT_TRUE(waitForRoute("version.menu"));
    for (const auto& request : service().requests()) {
        if (request.a == "menu") {
            EXPECT_NE(request.target.find("modified=5"), std::string::npos);
        }
    }
    settle();
    EXPECT_EQ(titles(), (std::vector<std::string> { "阅读记录", "九", "十" }));

    // An empty list brings the built-in rows back and empties the store.
    service().queueReply("version.menu",
        ScriptedReply::json(Value { { "status", 1 }, { "modified", 6 }, { "data", Value::array() } }));
    openMenu();
    ASSERT_TRUE(waitFor([] { return DUVOLeftSideManager::lastModified() == "6"; }));
    EXPECT_EQ(titles(), (std::vector<std::string> { "VIP免费书单", "阅读记录", "问题反馈" }))
        << "registered, no phone reward: no binding row";
    EXPECT_FALSE(DUVOLeftSideManager::queryMenuInfo("10"));
}

// A balance reply without "passid" used to set the pass id to 0, and a null
// expiry showed as "(null)".
TEST_F(SideMenuTest, aBalanceReplyWithoutPassidKeepsThePassIdAndANullExpiryShowsNoDate)
{
    auto user = signIn(true, 900007);
    user->vip_status = 1;
    user->vip_expire_time = "1767225600"; // 2026-01-01 08:00 in Shanghai
    service().queueReply("version.menu", ScriptedReply::stalled());
    service().queueReply("app.ajaxUserInfo",
        ScriptedReply::json(Value { { "status", 1 },
            { "data",
                Value { { "currency_total", 42 }, { "vip_status", 1 }, { "vip_expire_time", nullptr } } } }));
    openMenu();
    ASSERT_TRUE(waitFor([&] { return menu->coinLabel()->text() == "余额：42 阅读币"; }));
    EXPECT_EQ(DUVOApplication::sharedApplication().user()->passid, 900007);
    EXPECT_EQ(menu->vipDescription()->text(), "到期时间:");
    EXPECT_FALSE(menu->buyVipButton()->isHidden());

    user->vip_expire_time = "1767225600";
    menu->setUserData();
    EXPECT_EQ(menu->vipDescription()->text(), "到期时间:2026-01-01");
    user->vip_expire_time = User::kMissingText;
    menu->setUserData();
    EXPECT_EQ(menu->vipDescription()->text(), "到期时间:");
}

// A login that finished while the balance request was under way had its new
// pass id put back (and stored) by that reply, which spoke for the earlier one.
TEST_F(SideMenuTest, aBalanceReplyAskedForBeforeALoginNoLongerPutsTheEarlierPassIdBack)
{
    auto user = signIn(false, 900007);
    openMenu();
    ASSERT_TRUE(testsupport::settleExchanges());
    service().queueReply("app.ajaxUserInfo",
        ScriptedReply::json(Value { { "status", 1 },
            { "data",
                Value { { "passid", 900007 }, { "currency_total", 42 }, { "is_auto_register", 1 } } } }));
    menu->viewWillAppear(false);
    // The login's book-service identity lands before the reply is read.
    user->passid = 800123;
    ASSERT_TRUE(testsupport::settleExchanges());
    EXPECT_EQ(DUVOApplication::sharedApplication().user()->passid, 800123);
    EXPECT_NE(menu->coinLabel()->text(), "余额：42 阅读币");

    // A reply for the identity it was asked with still counts.
    service().queueReply("app.ajaxUserInfo",
        ScriptedReply::json(Value { { "status", 1 },
            { "data",
                Value { { "passid", 800123 }, { "currency_total", 42 }, { "is_auto_register", 1 } } } }));
    menu->viewWillAppear(false);
    ASSERT_TRUE(testsupport::settleExchanges());
    EXPECT_EQ(menu->coinLabel()->text(), "余额：42 阅读币");
}

TEST_F(SideMenuTest, aWebRowGetsTheUserParamOnlyOnTheServiceOrigin)
{
    signIn(true, 900002);
    web::JavascriptBridge::setDefaultOrigins([] { return BookServiceSettings::baseURL(); });
    const std::string base = BookServiceSettings::baseURL();
    const std::string encoded = RCBookManager::defaultManager().getPostDataNotURLWithParams(
        Value { { "passid", 900002 }, { "is_auto_register", 0 }, { "uuid", Commons::idfaString() } });
    struct Case {
        std::string address;
        std::string joiner; // "" for an address left as it is
    };
    for (const Case& c : { Case { base + "store/activity/newcomer", "?param=" },
             Case { base + "app/index.php?c=invite&a=inviteForm", "&param=" },
             Case { "https://elsewhere.example/page?x=1", "" } }) {
        SCOPED_TRACE(c.address);
        const std::string loaded = DUVOLeftSideWebVCtrl::addressWithUserParam(c.address);
        if (c.joiner.empty()) {
            EXPECT_EQ(loaded, c.address);
            continue;
        }
        ASSERT_EQ(loaded.rfind(c.address + c.joiner, 0), 0u);
        const std::string value = loaded.substr(c.address.size() + c.joiner.size());
        EXPECT_EQ(foundation::PercentEscape::unescape(value), encoded) << "escaped exactly once";
    }
    web::JavascriptBridge::setDefaultOrigins(nullptr);
}

// Rows were stored with the service's address of the run that fetched them,
// so a web row broke once the service came back on another port.
TEST_F(SideMenuTest, rowsStoredUnderOneServiceAddressOpenUnderANewOne)
{
    signIn(true);
    auto opened = std::make_shared<std::vector<std::string>>();
    SideMenuLinks::shared().makeWebPage = [opened](const std::string&, const std::string& link) {
        opened->push_back(link);
        return std::make_shared<DUVOBaseVCtrl>();
    };
    const std::string before = BookServiceSettings::baseURL();
    Value rows = Value::array({ row("1", "新人礼包", "2", before + "app/index.php?c=award"),
        row("2", "外站", "2", "https://example.org/a"), row("3", "问题反馈", "1", "8", "2") });
    rows[0]["image"] = before + "files/gift.png";
    service().queueReply(
        "version.menu", ScriptedReply::json(Value { { "status", 1 }, { "modified", 3 }, { "data", rows } }));
    openMenu();
    ASSERT_TRUE(waitFor([] { return DUVOLeftSideManager::lastModified() == "3"; }));
    waitForStoreWriters();

    // The next run's service listens elsewhere and has nothing newer.
    const std::string after = "http://127.0.0.1:1/";
    setenv(
        foundation::Settings::environmentName(BookServiceSettings::kBaseURL.key).c_str(), after.c_str(), 1);
    openMenu();
    const auto& shownRows = menu->leftSideManager().currentCellInfos();
    ASSERT_EQ(shownRows.size(), 3u);
    EXPECT_EQ(shownRows[0].image, after + "files/gift.png");
    EXPECT_EQ(shownRows[2].link, "8") << "a page number is no address";
    menu->onTapCellWithModel(shownRows[0]);
    menu->onTapCellWithModel(shownRows[1]);
    EXPECT_EQ(
        *opened, (std::vector<std::string> { after + "app/index.php?c=award", "https://example.org/a" }));

    // An absolute link an earlier store kept on the service's own address still opens as it is.
    records::write(
        [after](store::Context& context) {
            records::deleteAll(context, store::FetchRequest(DUVOLeftSideManager::kEntityName));
            auto info = context.insertObject(DUVOLeftSideManager::kEntityName);
            DUVOLeftSideCellModel { "1", "新人礼包", "2", after + "app/index.php?c=award", "x", "", "0", "0" }
                .copyInto(*info);
        },
        nullptr);
    waitForStoreWriters();
    ASSERT_TRUE(DUVOLeftSideManager::queryMenuInfo("1"));
    EXPECT_EQ(DUVOLeftSideManager::queryMenuInfo("1")->link, after + "app/index.php?c=award");
}

TEST_F(SideMenuTest, rowsFollowTheLoginGateTheRemindFlagAndThePhoneReward)
{
    auto user = signIn(false);
    auto pages = std::make_shared<std::vector<std::string>>();
    auto& links = SideMenuLinks::shared();
    links.makeWebPage = [pages](const std::string& title, const std::string&) {
        pages->push_back("web:" + title);
        return std::make_shared<DUVOBaseVCtrl>();
    };
    links.makeRecentRead = [pages] {
        pages->push_back("recent");
        return std::make_shared<DUVOBaseVCtrl>();
    };
    Value rows = Value::array({ row("1", "活动", "2", "https://example.org/x", "0", "1"),
        row("2", "阅读记录", "1", "7", "1"), row("3", "手机绑定", "1", "5", "2") });
    service().queueReply(
        "version.menu", ScriptedReply::json(Value { { "status", 1 }, { "modified", 9 }, { "data", rows } }));
    openMenu();
    ASSERT_TRUE(waitFor([&] { return titles().size() == 3; })) << "an anonymous user sees the binding row";
    waitForStoreWriters();

    // Link 7 opens without a login whatever its param.
    menu->onTapCellWithModel(menu->leftSideManager().currentCellInfos()[1]);
    // A web row with param 0 opens at once and its dot goes for good.
    menu->onTapCellWithModel(menu->leftSideManager().currentCellInfos()[0]);
    EXPECT_EQ(*pages, (std::vector<std::string> { "recent", "web:活动" }));
    waitForStoreWriters();
    ASSERT_TRUE(DUVOLeftSideManager::queryMenuInfo("1"));
    EXPECT_EQ(DUVOLeftSideManager::queryMenuInfo("1")->remind, "0");
    // A native row with a param waits for a login: nothing opens, the login is asked for.
    settle();
    const auto messagesBefore = shown.texts().size();
    const auto pageBefore = top();
    menu->onTapCellWithModel(menu->leftSideManager().currentCellInfos()[2]);
    settle();
    EXPECT_EQ(pages->size(), 2u);
    EXPECT_EQ(shown.texts().size(), messagesBefore);
    EXPECT_EQ(top(), pageBefore);
    EXPECT_TRUE(LoginModuleAction::sharedAction().hasPendingLoginAction());
    // The attempt is given up, as a new one without a block does.
    LoginModuleAction::sharedAction().loginOrRegisterWithBaseViewController(nullptr, false, false, nullptr);

    // A page not built here says so.
    menu->rechargeAction(true);
    EXPECT_EQ(shown.texts().back(), "充值页面暂未开放");

    // A registered user without the phone reward loses the binding row.
    user->is_auto_register = 0;
    ASSERT_TRUE(DUVOApplication::sharedApplication().setIs_auto_register(0));
    menu->updateCellInfo();
    EXPECT_EQ(titles(), (std::vector<std::string> { "活动", "阅读记录" }));
    user->checkin = 1;
    EXPECT_FALSE(menu->isAnyReminder());
    user->message = 2;
    EXPECT_FALSE(menu->isAnyReminder()) << "no feedback row in these rows";
    user->checkin = 0;
    EXPECT_TRUE(menu->isAnyReminder()) << "not signed in today";
}
