// The stand-ins keep what an app's stored session depends on across a restart
// on the same state: a service started again knows the accounts it made and
// never hands their pass ids out again.
#include "tests/tools/BookServiceHttpTest.h"

#include <gtest/gtest.h>

using foundation::Value;

namespace {

class StandInRestartTest : public BookServiceHttpTest {
protected:
    // Starts (again) a book service keeping its state in the test's folder.
    void restart()
    {
        m_restarted.reset();
        m_restarted = std::make_unique<bookservice::BookService>(sampleData(), m_state.path() / "state.json");
        ASSERT_NE(m_restarted->start(0), 0);
    }

    Value ask(const char* c, const char* a, const Value& params)
    {
        net::HttpRequest request;
        request.url = m_restarted->baseUrl() + "app/index.php?c=" + c + "&a=" + a + "&param=" + param(params);
        auto result = std::make_shared<std::optional<net::HttpResponse>>();
        m_client.start(request, [result](net::HttpResponse response) { *result = std::move(response); });
        EXPECT_TRUE(waitFor([result] { return result->has_value(); }));
        return Value::parse(result->value_or(net::HttpResponse {}).body, nullptr, false);
    }

    long long qqPassid(const std::string& token)
    {
        Value answer = ask("login", "qqLogin2", Value { { "access_token", token } });
        EXPECT_EQ(answer.value("status", -1), 1) << answer.dump();
        return answer["data"].value("passid", -1LL);
    }

    testsupport::TempDir m_state;
    std::unique_ptr<bookservice::BookService> m_restarted;
};

TEST_F(StandInRestartTest, theBookServiceKeepsItsAccountsAndPassIdsAcrossARestart)
{
    restart();
    const long long first = qqPassid("first-owner");
    restart();
    EXPECT_NE(qqPassid("second-owner"), first);
    EXPECT_EQ(qqPassid("first-owner"), first);
}

} // namespace
