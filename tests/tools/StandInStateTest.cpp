// What a user left at the book stand-in is there again after the service
// restarts on the same state: the VIP trial, the nickname, the reading
// records, the cloud shelf's marks and the feedback.
#include "tests/tools/BookServiceHttpTest.h"

#include <gtest/gtest.h>

using foundation::Value;

namespace {

// Runs its own service on a state file, so a test can stop it and start another that knows only
// what the first one saved.
class StandInStateTest : public BookServiceHttpTest {
protected:
    static constexpr long long kPassId = 900321;

    // Called once to start and again to restart. A failed assertion in here leaves only this
    // method, not the test.
    void restart()
    {
        // The old service must be gone before the new one is built. Assigning alone would
        // construct the new one first, and two services would then hold the same state.json.
        m_service.reset();
        m_service = std::make_unique<bookservice::BookService>(sampleData(), m_state.path() / "state.json");
        ASSERT_NE(m_service->start(0), 0);
    }

    net::HttpResponse send(net::HttpRequest request)
    {
        auto result = std::make_shared<std::optional<net::HttpResponse>>();
        m_client.start(request, [result](net::HttpResponse response) { *result = std::move(response); });
        EXPECT_TRUE(waitFor([result] { return result->has_value(); }));
        return result->value_or(net::HttpResponse {});
    }

    // Names the logged-in user in each request. The base URL is asked of the current service each
    // time, since a restart replaces it.
    std::string target(const char* c, const char* a, Value params, const std::string& query = {})
    {
        params["passid"] = kPassId;
        params["is_auto_register"] = 0;
        return m_service->baseUrl() + "app/index.php?c=" + c + "&a=" + a + query + "&param=" + param(params);
    }

    Value ask(const char* c, const char* a, Value params = Value::object(), const std::string& query = {})
    {
        net::HttpRequest request;
        request.url = target(c, a, std::move(params), query);
        return Value::parse(send(request).body, nullptr, false);
    }

    // Declared before the service, so it is destroyed after it, and the folder outlives the
    // service that writes there.
    testsupport::TempDir m_state;
    std::unique_ptr<bookservice::BookService> m_service;
};

TEST_F(StandInStateTest, whatTheUserLeftIsFoundAgainAfterARestart)
{
    restart();
    ASSERT_EQ(ask("vip", "apiTrial").value("status", -1), 1);
    ASSERT_EQ(ask("login", "modifyUserInfo", { { "nickname", "晚风" } }).value("status", -1), 1);
    // The record is book, chapter and time joined by dashes; the download below gives the last two
    // back as c and m.
    ASSERT_EQ(ask("history", "upload", { { "history", "10001-1000102-1700000500" } }).value("status", -1), 1);
    ASSERT_EQ(ask("bookShelf", "delete", { { "url_id", "60002" } }).value("status", -1), 1);
    ASSERT_EQ(ask("favorite", "update", { { "url_id", "60001" } }).value("status", -1), 1);
    net::HttpRequest feedback;
    feedback.method = "POST";
    feedback.url = target("version", "feedback", Value::object());
    // A form body, so the text has to be escaped, and the pass id is sent here as well as in the
    // target.
    feedback.body = "content=" + net::formEscape("书架同步慢") + "&passid=" + std::to_string(kPassId);
    feedback.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    ASSERT_EQ(send(feedback).statusCode, 200);

    restart();

    SCOPED_TRACE("after the restart");
    Value info = ask("app", "ajaxUserInfo")["data"];
    EXPECT_EQ(info.value("vip_status", 0), 1);
    EXPECT_EQ(info.value("nickname", ""), "晚风");
    EXPECT_EQ(info.value("message", 0), 1) << "the reply is still unread";
    EXPECT_EQ(ask("vip", "freebook", Value::object(), "&p=1").value("vipTrial", 0), 1);
    EXPECT_EQ(ask("vip", "apiTrial").value("code", 0), 1) << "the trial is not granted twice";

    Value history = ask("history", "download", Value::object(), "&p=1")["data"];
    ASSERT_EQ(history.size(), 1u) << history.dump();
    // dump keeps the quotes, so this also requires the chapter id to be a string.
    EXPECT_EQ(history[0].value("c", Value()).dump(), "\"1000102\"");
    EXPECT_EQ(history[0].value("m", 0LL), 1700000500);

    Value shelf = ask("bookShelf", "sync")["data"]["yc"];
    bool sawDeleted = false, sawMarked = false;
    for (const auto& book : shelf) {
        // Without quotes in the comparison, url_id has to be a number here: a string would dump as
        // "60002" with its quotes and match nothing.
        const std::string urlId = book["url_id"].dump();
        sawDeleted = sawDeleted || urlId == "60002";
        if (urlId == "60001") {
            sawMarked = true;
            EXPECT_EQ(book.value("is_new", -1), 0);
        }
    }
    EXPECT_FALSE(sawDeleted);
    // Without this, a shelf lacking book 60001 would skip the is_new check unnoticed.
    EXPECT_TRUE(sawMarked);

    Value messages = ask("version", "userNotification")["data"]["list"];
    ASSERT_EQ(messages.size(), 1u) << messages.dump();
    EXPECT_EQ(messages[0].value("content", ""), "书架同步慢");
    EXPECT_EQ(messages[0].value("nickname", ""), "晚风");
}

// The nickname is the user's alone: the user name stays the account's.
TEST_F(StandInStateTest, aNicknameChangeLeavesTheUserNameAlone)
{
    restart();
    Value answer = ask("login", "modifyUserInfo", { { "nickname", "晚风" } });
    ASSERT_EQ(answer.value("status", -1), 1) << answer.dump();
    EXPECT_EQ(answer["data"].value("nickname", ""), "晚风");
    // The answer has to leave the field out altogether, not send it back unchanged.
    EXPECT_FALSE(answer["data"].contains("username")) << answer.dump();
}

} // namespace
