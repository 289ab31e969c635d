/*
 * Drives the app's update check end to end against scripted service replies, then looks at the
 * requests sent, the alert shown and the state left in the handler. Tests queue a reply first and
 * then start a check, which runs on the run loop until the handler no longer reports one in
 * progress. The handler is reached through one shared instance, so a version, an ignored version
 * or a reminder set by one step is there for the next one. Errors come back through the block
 * passed to the check, while the user's choices are made by pressing the alert's buttons.
 */
#include "app/AppUpdate.h"
#include "app/AUEncodeDecodeUtil.h"
#include "platform/host/Driving.h"
#include "platform/ui/Window.h"
#include "tests/app/AppFixture.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class AppUpdateTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        window = std::make_shared<ui::Window>(ui::Screen::main().bounds());
        window->setRootViewController(std::make_shared<DUVOBaseVCtrl>());
        window->makeKeyAndVisible();
        AppUpdate::startWithAppKey("app-key", "Folivo", 3);
        // The replies are judged against this version: 1.4.0 is newer, 1.3.1 is the same. Tests
        // that change it do so on the shared handler.
        handler().applicationVersion = "1.3.1";
    }
    static AppUpdateHandler& handler() { return AppUpdateHandler::instance(); }
    // Must come before the check it is meant for, since the service answers from its queue.
    void reply(const foundation::Value& value)
    {
        service().queueReply("/ios.php", bookservice::ScriptedReply::json(value));
    }
    // With the default empty need_update no version is forced, so only a test that passes a list
    // gets the forced alert.
    static foundation::Value update(const std::string& version,
        const std::string& downurl = "https://dl.invalid/app", const std::string& needUpdate = "")
    {
        return { { "updatetype", "update" }, { "version", version }, { "downurl", downurl },
            { "updatelog", "修复了一些问题" }, { "need_update", needUpdate } };
    }
    // Runs one check and waits for its reply.
    std::optional<AppUpdateError> check(bool atLaunch)
    {
        std::optional<AppUpdateError> failure;
        bool failed = false;
        // Writes to this method's locals by reference, so it must not be called after the method
        // returns.
        auto block = [&](const std::optional<AppUpdateError>& e) { failure = e, failed = true; };
        if (atLaunch)
            AppUpdate::checkUpdateAtLaunch(block);
        else
            AppUpdate::checkUpdate(block);
        waitFor([&] { return !handler().checkingForNewVersion(); });
        // Callers look for the alert as soon as this returns, so the loop gets another half second
        // after the check has ended.
        settle(0.5);
        // Empty both when the block was never called and when it was called without an error;
        // callers can't tell the two apart.
        return failed ? failure : std::nullopt;
    }
    // Titles in the alert's own order, or an empty list when no alert is up.
    std::vector<std::string> alertButtons()
    {
        std::vector<std::string> titles;
        if (auto alert = host::topAlert(host))
            for (const auto& action : alert->actions())
                titles.push_back(action.title);
        return titles;
    }
    std::shared_ptr<ui::Window> window;
};

TEST_F(AppUpdateTest, versionsCompareAsIntegersWithMissingPartsAsZero)
{
    struct Case {
        const char* local;
        const char* remote;
        bool newer;
    };
    // Parts are compared as numbers: for 1.3.2 and 1.3.10 the last parts give 10 > 2, where
    // comparing text would put "2" after "10". Likewise 1.10 is ahead of 1.9.
    const Case cases[] {
        { "1.3.1", "1.3.10", true },
        { "1.3.2", "1.3.10", true },
        { "1.10", "1.9", false },
        { "1.3", "1.3.0", false }, // equal versions never ask for an update
        { "1.3.0", "1.3", false },
        { "1.3", "1.3.1", true },
        { "1.3.1", "1.3.1", false },
        { "2", "10", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.local) + " vs " + c.remote);
        EXPECT_EQ(AppUpdateHandler::isVersionNewer(c.local, c.remote), c.newer);
    }
    handler().applicationVersion = "1.3.1";
    EXPECT_TRUE(handler().shouldForceUpdate("1.2.0,1.3.1"));
    // "1.3" is contained in the text "1.3.1" but is not an entry of the list, so a plain substring
    // search would wrongly force the update here.
    handler().applicationVersion = "1.3";
    EXPECT_FALSE(handler().shouldForceUpdate("1.2.0,1.3.1"));
    EXPECT_FALSE(handler().shouldForceUpdate(""));
}

TEST_F(AppUpdateTest, requestCarriesTheSignedFormAndFailuresReachTheBlock)
{
    reply(update("1.3.1"));
    EXPECT_FALSE(check(true));
    std::vector<bookservice::RecordedRequest> sent;
    // The service records requests to other paths too, so only those of the check are counted.
    for (const auto& r : service().requests())
        if (r.path == "/ios.php")
            sent.push_back(r);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].formValue("appkey"), "app-key");
    EXPECT_EQ(sent[0].formValue("channel"), "Folivo");
    EXPECT_EQ(sent[0].formValue("type"), "update");
    // The authkey and the version are read back from the form that was sent, so the signature can
    // be computed again without knowing them beforehand.
    std::string authkey = sent[0].formValue("authkey");
    EXPECT_EQ(authkey.size(), 10u);
    // The signed text is authkey, app key, channel, version and type joined without separators;
    // another order gives another signature.
    std::string expectedSign = AUEncodeDecodeUtil::encodeDataWithSrc(
        authkey + "app-key" + "Folivo" + sent[0].formValue("version") + "update",
        "pD4sW8nB2xQ6vF0jH3tY7mK1cR5gZ9e");
    EXPECT_EQ(sent[0].formValue("sign"), expectedSign);
    EXPECT_EQ(expectedSign.size(), 44u); // 32 bytes in Base64
    // A raw & in a value would start a new pair, so it has to be escaped; a space becomes a plus
    // sign.
    EXPECT_EQ(AUEncodeDecodeUtil::httpBody({ { "a", "x y&z" } }), "a=x+y%26z");
    EXPECT_FALSE(host::topAlert(host)); // same version at launch: nothing

    struct Case {
        const char* name;
        bookservice::ScriptedReply reply;
        int code;
        const char* description;
    };
    // Each way a reply can fail has its own code: an empty body is told apart from one that
    // doesn't parse, and valid JSON of the wrong shape from a dictionary that offers no update. In
    // that last case the description is the message of the reply.
    const Case cases[] {
        { "not update",
            bookservice::ScriptedReply::json({ { "updatetype", "none" }, { "message", "没有更新" } }), 3,
            "没有更新" },
        { "not a dictionary", bookservice::ScriptedReply::json(foundation::Value::array({ 1 })), 2,
            "response data is not a dictionary" },
        { "empty", bookservice::ScriptedReply::text("", "application/json"), 1, "response data is nil" },
        { "not json", bookservice::ScriptedReply::text("{oops", "application/json"), 3840,
            "json parse failed" },
        { "server error", bookservice::ScriptedReply::statusCode(500), 4, "an unknown error" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service().queueReply("/ios.php", c.reply);
        auto error = check(true);
        // Stops the test here, as the lines below dereference the error.
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, c.code);
        EXPECT_EQ(error->description, c.description);
        EXPECT_FALSE(host::topAlert(host));
    }
}

TEST_F(AppUpdateTest, newerVersionAsksAndItsButtonsFollowThePriority)
{
    reply(update("1.4.0"));
    check(true);
    EXPECT_EQ(alertButtons(), (std::vector<std::string> { "立即更新", "忽略此版本", "稍后提醒我" }));
    EXPECT_EQ(host::topAlert(host)->message(), "修复了一些问题");

    // "Ignore" silences the automatic check for that version only.
    ASSERT_TRUE(host::chooseAlertButton(host, "忽略此版本"));
    settle(0.5);
    EXPECT_EQ(handler().ignoredVersion(), "1.4.0");
    reply(update("1.4.0"));
    check(true);
    EXPECT_FALSE(host::topAlert(host));
    reply(update("1.4.0"));
    check(false); // asked for by the user: shown
    ASSERT_TRUE(host::topAlert(host));
    ASSERT_TRUE(host::chooseAlertButton(host, "稍后提醒我"));
    settle(0.5);
    ASSERT_TRUE(handler().lastRemindDate());
    reply(update("1.4.0"));
    check(true); // a reminder brings it back even for the ignored version
    ASSERT_TRUE(host::topAlert(host));
    ASSERT_TRUE(host::chooseAlertButton(host, "立即更新"));
    settle(0.5);
    // Choosing the update ends the reminder and opens the downurl of the reply. The list holds one
    // address, so ignoring and postponing opened none.
    EXPECT_FALSE(handler().lastRemindDate());
    EXPECT_EQ(ui::Application::shared().openedURLs(), std::vector<std::string> { "https://dl.invalid/app" });

    // A version on the forced list: only the update button, at every check.
    reply(update("1.4.0", "https://dl.invalid/app", "1.2.0,1.3.1"));
    // The running 1.3.1 is on the list, so the alert leaves no way to ignore or postpone, although
    // 1.4.0 was ignored earlier in this test.
    check(true);
    EXPECT_EQ(alertButtons(), std::vector<std::string> { "立即更新" });
    EXPECT_EQ(handler().updatePriority, 1);
}

TEST_F(AppUpdateTest, downloadAddressOpensOnlyWhenHttps)
{
    struct Case {
        const char* downurl;
        bool opened;
    };
    const Case cases[] {
        { "https://dl.invalid/app", true },
        { "HTTPS://dl.invalid/app", true },
        { "http://dl.invalid/app", false },
        { "itms-services://?action=download-manifest&url=http://x", false },
        { "javascript:alert(1)", false },
        { "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.downurl);
        // Clears the addresses opened by the case before, so each count starts from zero; the
        // window is then made key again.
        ui::Application::shared().reset();
        window->makeKeyAndVisible();
        handler().downloadUrl = c.downurl;
        // Index 0 is the update button, the first one in both forms of the alert. Calling the
        // handler directly tests the address without a check or a reply. The scheme is matched in
        // any letter case.
        handler().didDismissAlertWithButtonAtIndex(0);
        EXPECT_EQ(ui::Application::shared().openedURLs().size(), c.opened ? 1u : 0u);
    }
}

// The check's 60 s are a time without progress, on the run loop's clock: a
// service that takes the request and says nothing ends the check there.
TEST_F(AppUpdateTest, aSilentServiceEndsTheCheckAfterItsTimeWithoutProgress)
{
    service().queueReply("/ios.php", bookservice::ScriptedReply::stalled());
    std::optional<AppUpdateError> failure;
    AppUpdate::checkUpdate([&](const std::optional<AppUpdateError>& error) { failure = error; });
    // The clock may move only once the request has arrived, so that the time measured is the
    // service's silence.
    ASSERT_TRUE(waitFor(
        [&] {
            for (const auto& r : service().requests())
                if (r.path == "/ios.php")
                    return true;
            return false;
        },
        "the check at the service"));
    // At 59 s the check must still run. The 2 s added below make 61, past the limit even if the
    // request's bytes moved up to a second after the start.
    advance(AppUpdateHandler::kTimeoutSeconds - 1);
    foundation::RunLoop::drain();
    EXPECT_TRUE(handler().checkingForNewVersion());
    // The request's own bytes count as progress once, a second after it started at most.
    advance(2);
    ASSERT_TRUE(waitFor([&] { return !handler().checkingForNewVersion(); }, "the check's end"));
    ASSERT_TRUE(failure);
    // A timeout keeps the network layer's own code and description instead of one of the check's
    // codes.
    EXPECT_EQ(failure->code, net::kErrorTimedOut);
    EXPECT_EQ(failure->description, "idle: nothing moved for 60 s");
}

TEST_F(AppUpdateTest, checkWhileOneRunsSendsNothingMore)
{
    // The delay keeps the first check running while the second is asked for.
    service().queueReply("/ios.php", bookservice::ScriptedReply::json(update("1.3.1")).after(0.3));
    AppUpdate::checkUpdateAtLaunch(nullptr);
    AppUpdate::checkUpdateAtLaunch(nullptr);
    waitFor([&] { return !handler().checkingForNewVersion(); });
    int sent = 0;
    for (const auto& r : service().requests())
        sent += r.path == "/ios.php";
    EXPECT_EQ(sent, 1);

    // A user's check with nothing new says so.
    reply(update("1.3.1"));
    check(false);
    ASSERT_TRUE(host::topAlert(host));
    EXPECT_EQ(host::topAlert(host)->title(), "当前已是最新版本");
}

} // namespace
