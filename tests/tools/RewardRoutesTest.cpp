// The stand-in's reward routes and its control endpoint, over real HTTP.
#include "tools/bookservice/ControlEndpoint.h"

#include "tests/tools/BookServiceHttpTest.h"

#include <gtest/gtest.h>

using foundation::Value;

namespace {

// Helpers here build targets without a leading slash, because a target is appended straight to the
// service's base URL.
class RewardRoutesTest : public BookServiceHttpTest {
protected:
    Value json(const std::string& target)
    {
        // The body is parsed without exceptions, so an answer that is not JSON fails at the checks
        // that use it instead of throwing here.
        auto response = get(target);
        EXPECT_EQ(response.statusCode, 200) << target;
        return Value::parse(response.body, nullptr, false);
    }
    // For example, c "award" and a "claimGift" give app/index.php?c=award&a=claimGift&param=
    // followed by the encoded params.
    static std::string route(const char* c, const char* a, const Value& params)
    {
        return std::string("app/index.php?c=") + c + "&a=" + a + "&param=" + param(params);
    }
    net::HttpResponse post(const std::string& target, const std::string& body)
    {
        net::HttpRequest request;
        request.method = "POST";
        request.url = service().baseUrl() + target;
        request.body = body;
        request.headers.emplace_back("Content-Type", "application/json");
        // The callback shares ownership of the result, so it still has somewhere to write if the
        // wait gives up first and this method has returned.
        auto result = std::make_shared<std::optional<net::HttpResponse>>();
        m_client.start(request, [result](net::HttpResponse response) { *result = std::move(response); });
        EXPECT_TRUE(waitFor([result] { return result->has_value(); }));
        // With no answer in time the failure is already recorded, and an empty response goes back
        // so that the caller's own checks can still run.
        return result->value_or(net::HttpResponse {});
    }
};

TEST_F(RewardRoutesTest, eachRewardIsCreditedOnceAndOnlyToAUserWhoCanHaveIt)
{
    // Both values name the same account, 901, and differ only in the phone, so a reward taken with
    // one is also taken for the other.
    const Value user { { "passid", 901 }, { "is_auto_register", 0 } };
    Value withPhone = user;
    withPhone["phone"] = "13900001111";
    // The rows run in order against one service, and each relies on what the rows before it
    // claimed. Moving "gift again" above "gift", for instance, would break both. In these rows
    // code 2 answers a reward already taken, code 3 a missing phone and code 50 a missing user.
    struct Step {
        const char* name;
        std::string target;
        int status;
        int code;
    } steps[] = {
        { "no user", route("user", "doCheckin", Value::object()), 0, 50 },
        { "sign in", route("user", "doCheckin", user), 1, 0 },
        { "sign in again today", route("user", "doCheckin", user), 0, 2 },
        { "gift", route("award", "claimGift", user), 1, 0 },
        { "gift again", route("award", "claimGift", user), 0, 2 },
        { "phone reward without a phone", route("award", "canBindPhone", user), 0, 3 },
        { "phone reward open", route("award", "canBindPhone", withPhone), 1, 0 },
        { "phone reward without a phone", route("award", "bindPhone", user), 0, 3 },
        { "phone reward", route("award", "bindPhone", withPhone), 1, 0 },
        { "phone reward again", route("award", "bindPhone", withPhone), 0, 2 },
        { "phone reward taken", route("award", "canBindPhone", withPhone), 0, 2 },
    };
    // The balance before any reward, worked out from the first answer that has a currency. That
    // has to be the first sign-in, which has just added 10: an answer of 110 gives 100 here, and
    // 360 is then expected at the end. -1 means not known yet.
    long long first = -1;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        Value answer = json(step.target);
        EXPECT_EQ(answer.value("status", -1), step.status) << answer.dump();
        EXPECT_EQ(answer.value("code", -1), step.code) << answer.dump();
        if (first < 0 && answer.contains("currency"))
            first = answer["currency"].get<long long>() - 10;
    }
    // The balance carries every reward once: 10 + 50 + 200.
    Value last = json(route("user", "doCheckin", user));
    // This is the day's third sign-in, so it credits nothing and serves to read the balance.
    EXPECT_EQ(last["currency"].get<long long>(), first + 260);

    // The pages are read after the claims, so they have to show the same state as the JSON answers
    // did.
    auto page = get(route("user", "checkin2", user));
    EXPECT_NE(page.body.find("已签到"), std::string::npos);
    auto award = get("app/index.php?c=award&param=" + param(user));
    EXPECT_EQ(award.statusCode, 200);
    EXPECT_NE(award.body.find("新手礼包"), std::string::npos);
    EXPECT_NE(award.body.find("已领取"), std::string::npos);
}

TEST_F(RewardRoutesTest, controlEndpointQueuesAnswersForTheRunCommand)
{
    // The queue is keyed by "payment.initPaymentCheck", the c and a of this target joined by a
    // dot.
    const std::string target = route("payment", "initPaymentCheck", { { "passid", 7 } });
    auto queued = post("control/reply", R"({"route":"payment.initPaymentCheck","code":55,"times":2})");
    EXPECT_EQ(queued.statusCode, 200) << queued.body;
    // "times":2 covers exactly these two requests; the third, below, must get past the queue.
    for (int i = 0; i < 2; ++i) {
        Value answer = json(target);
        EXPECT_EQ(answer["status"], 0);
        EXPECT_EQ(answer["code"], 55);
    }
    EXPECT_NE(json(target)["code"], 55) << "used up: the route answers as it does";

    // No "times" is given here, so the reply serves one request: the 503 is used up by the next
    // get, and the JSON reply queued after it is met by the request that follows. The 503 is read
    // with get because json expects a 200.
    EXPECT_EQ(
        post("control/reply", R"({"route":"payment.initPaymentCheck","httpStatus":503})").statusCode, 200);
    EXPECT_EQ(get(target).statusCode, 503);
    EXPECT_EQ(
        post("control/reply", R"({"route":"payment.initPaymentCheck","json":{"status":1,"currency":9}})")
            .statusCode,
        200);
    EXPECT_EQ(json(target)["currency"], 9);

    // Queued but never fetched: the clear has to drop it before the next request.
    EXPECT_EQ(post("control/reply", R"({"route":"payment.initPaymentCheck","code":60})").statusCode, 200);
    EXPECT_EQ(post("control/clear", "").statusCode, 200);
    // Kept whole, to compare with the "own" reply below.
    const Value own = json(target);
    EXPECT_NE(own["code"], 60) << "cleared";
    // The route's own answer, sent later (here at once): it takes the place of no other.
    EXPECT_EQ(
        post("control/reply", R"({"route":"payment.initPaymentCheck","own":true,"code":60})").statusCode,
        200);
    // Equality with the earlier answer also shows that the 60 sent along with "own" has no effect
    // on the body.
    EXPECT_EQ(json(target), own);

    // Refused in turn: a body that is not JSON, a reply without a route, and a count of zero. A
    // GET on the same path is a wrong method, hence 405 and not 400.
    EXPECT_EQ(post("control/reply", "not json").statusCode, 400);
    EXPECT_EQ(post("control/reply", R"({"code":55})").statusCode, 400);
    EXPECT_EQ(post("control/reply", R"({"route":"a.b","code":55,"times":0})").statusCode, 400);
    EXPECT_EQ(get("control/reply").statusCode, 405);
    // rfind with position 0 looks only at the start of the path, so npos means that the path does
    // not begin with /control/.
    for (const auto& request : service().requests())
        EXPECT_EQ(request.path.rfind("/control/", 0), std::string::npos)
            << "control requests are not recorded";
}

// Calls the parser directly, with no service running, so a long or endless delay can be checked
// without waiting for it.
TEST(ControlEndpoint, delaysAndSilenceBecomeTheScriptedRepliesTestsUse)
{
    std::string error;
    auto delayed = bookservice::readControlRequest(R"({"route":"a.b","code":51,"delay":2.5})", error);
    ASSERT_TRUE(delayed) << error;
    ASSERT_EQ(delayed->replies.size(), 1u);
    EXPECT_EQ(delayed->replies[0].delaySeconds, 2.5);
    // The request gave only the code; the status of 0 is filled in by the parser.
    EXPECT_EQ(Value::parse(delayed->replies[0].body), (Value { { "status", 0 }, { "code", 51 } }));
    auto silent = bookservice::readControlRequest(R"({"route":"a.b","noAnswer":true})", error);
    ASSERT_TRUE(silent) << error;
    // Silence is expressed through the delay field, so a reply that never comes takes the same
    // path as a late one.
    EXPECT_EQ(silent->replies[0].delaySeconds, bookservice::ScriptedReply::kForever);
    auto slow = bookservice::readControlRequest(R"({"route":"a.b","own":true,"delay":3})", error);
    ASSERT_TRUE(slow) << error;
    EXPECT_EQ(slow->replies[0].kind, bookservice::ScriptedReply::Kind::Own);
    EXPECT_EQ(slow->replies[0].delaySeconds, 3);
    // Out of range or of the wrong type: a negative delay, a status below HTTP's lowest of 100,
    // and a string where a boolean belongs.
    EXPECT_FALSE(bookservice::readControlRequest(R"({"route":"a.b","code":1,"delay":-1})", error));
    EXPECT_FALSE(bookservice::readControlRequest(R"({"route":"a.b","httpStatus":42})", error));
    EXPECT_FALSE(bookservice::readControlRequest(R"({"route":"a.b","noAnswer":"yes"})", error));
}

// The novice page and the newcomer activity ask only a visitor to log in;
// a user who is logged in gets the novice page's mark and the activity's gift.
TEST_F(RewardRoutesTest, theNoviceAndNewcomerPagesKnowTheUserTheAppNames)
{
    // A pass id alone does not make a user logged in: account 902 has one, but is_auto_register 1
    // still leaves it a visitor.
    const struct {
        const char* name;
        Value user;
        bool loggedIn;
    } cases[] = {
        { "no user", Value::object(), false },
        { "automatic account", Value { { "passid", 902 }, { "is_auto_register", 1 } }, false },
        { "logged in", Value { { "passid", 903 }, { "is_auto_register", 0 } }, true },
    };
    // The newcomer mark includes the end of its tag because 去领取 contains 领取: the bare word would
    // also be found on a visitor's page.
    const struct {
        const char* target;
        const char* askToLogIn;
        const char* forTheUser;
    } pages[] = {
        { "app/index.php?c=award&param=", "去登录", "已登录" },
        { "store/activity/newcomer?param=", "去领取", "id=\"gift\">领取" },
    };
    for (const auto& c : cases) {
        for (const auto& p : pages) {
            SCOPED_TRACE(std::string(c.name) + " on " + p.target);
            const std::string page = get(p.target + param(c.user)).body;
            // Comparing with loggedIn checks both directions: a visitor sees the prompt and not
            // the mark, a logged-in user the mark and not the prompt.
            EXPECT_EQ(page.find(p.askToLogIn) == std::string::npos, c.loggedIn) << page;
            EXPECT_EQ(page.find(p.forTheUser) != std::string::npos, c.loggedIn);
        }
    }
}

TEST_F(RewardRoutesTest, everyVipFreeBookHasACoverThatLoads)
{
    Value list = json(route("vip", "freebook", Value { { "passid", 903 } }));
    // An empty list would let the loop below pass without checking a single cover.
    ASSERT_FALSE(list["data"].empty()) << list.dump();
    for (const auto& book : list["data"]) {
        const std::string image = book.value("image", "");
        SCOPED_TRACE(image);
        // The address must be absolute and on this service. The check has to stop the test, since
        // the next line cuts off that many characters before get puts the base URL back.
        ASSERT_EQ(image.rfind(service().baseUrl(), 0), 0u);
        auto cover = get(image.substr(service().baseUrl().size()));
        EXPECT_EQ(cover.statusCode, 200);
        // The first four bytes of the PNG signature, so an error page sent with status 200 does
        // not pass as a cover.
        EXPECT_EQ(cover.body.rfind("\x89PNG", 0), 0u);
    }
}

// The menu's row, the newcomer activity and the novice page promise one
// amount, and that is what the gift credits, once, whichever page claims it.
TEST_F(RewardRoutesTest, theNewcomerGiftIsOneAmountCreditedAsThePagesSay)
{
    const Value user { { "passid", 904 }, { "is_auto_register", 0 } };
    // Reads the number right after a marker: "登录即领 50" gives 50, and reading stops at the first
    // character that is not a digit. A missing marker gives -1 and a marker without a number gives
    // 0, so neither can pass for a promised amount.
    auto amountAfter = [](const std::string& text, const std::string& before) {
        const auto at = text.find(before);
        return at == std::string::npos ? -1LL : std::atoll(text.c_str() + at + before.size());
    };
    // Stays empty if no row has the title; the amount is then -1 and the test stops at the
    // assertion below.
    std::string menuRow;
    const Value menu = json(route("version", "menu", user));
    for (const auto& row : menu["data"])
        if (row.value("title", "") == "新人礼包")
            menuRow = row.value("desc", "");
    const long long promised = amountAfter(menuRow, "<icon>");
    ASSERT_GT(promised, 0) << menuRow;
    const std::string activity = get("store/activity/newcomer?param=" + param(user)).body;
    EXPECT_EQ(amountAfter(activity, "登录即领 "), promised);
    EXPECT_EQ(amountAfter(activity, "<span class=\"perk-num\">"), promised);
    EXPECT_EQ(
        amountAfter(get("app/index.php?c=award&param=" + param(user)).body, "<span class=\"perk-num\">+"),
        promised);

    // Must be read before the claim, as the credit is checked as a difference: 100 before and 50
    // promised have to give 150.
    const long long before = json(route("app", "ajaxUserInfo", user))["data"].value("currency_total", 0LL);
    Value claimed = json(route("award", "claimGift", user));
    ASSERT_EQ(claimed.value("status", 0), 1) << claimed.dump();
    EXPECT_EQ(claimed.value("currency", 0LL), before + promised);
    // The gift was claimed through the award route, yet the activity's button must be disabled
    // too, as both share one claim.
    EXPECT_NE(
        get("store/activity/newcomer?param=" + param(user)).body.find("disabled>已领取"), std::string::npos);
    EXPECT_EQ(json(route("award", "claimGift", user)).value("code", 0), 2);
}

// The novice page's 去绑定 names the page to load once the phone is bound,
// a path on this service, as the app's binding needs one.
TEST_F(RewardRoutesTest, theNovicePagesBindingNamesThePageToComeBackTo)
{
    const std::string page
        = get("app/index.php?c=award&param=" + param(Value { { "passid", 905 }, { "is_auto_register", 0 } }))
              .body;
    // The payload is JSON with double quotes inside an attribute in single quotes, so it runs from
    // the end of this marker to the next single quote.
    const std::string marker = "data-bridge=\"jumpToPhoneBind\" data-payload='";
    const auto at = page.find(marker);
    ASSERT_NE(at, std::string::npos) << page;
    const auto start = at + marker.size();
    Value payload = Value::parse(page.substr(start, page.find('\'', start) - start), nullptr, false);
    const std::string url = payload.value("url", "");
    ASSERT_FALSE(url.empty()) << payload.dump();
    EXPECT_EQ(payload.value("type", 0), 0);
    // The path may begin with a slash, which is dropped because get expects a target without one.
    // Reading url[0] relies on the check above that the url is not empty.
    EXPECT_EQ(get(url[0] == '/' ? url.substr(1) : url).statusCode, 200);
}

} // namespace
