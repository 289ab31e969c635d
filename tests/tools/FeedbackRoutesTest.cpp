// The stand-in's feedback: a message sent is dated when it arrives.
#include "tests/tools/BookServiceHttpTest.h"

#include <gtest/gtest.h>

#include <ctime>

using foundation::Value;

namespace {

class FeedbackRoutesTest : public BookServiceHttpTest {
protected:
    // The present time in the form the service's dates have, so that the two can be compared as
    // strings.
    static std::string localNow()
    {
        const std::time_t now = std::time(nullptr);
        std::tm local {};
        localtime_r(&now, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
        return text;
    }
};

TEST_F(FeedbackRoutesTest, aMessageIsDatedWhenItIsSent)
{
    const Value user { { "passid", 5151 } };
    // Taken before the request goes out; its partner is taken after the reply, so the service's
    // date must lie between the two.
    const std::string before = localNow();
    net::HttpRequest request;
    request.method = "POST";
    request.url = service().baseUrl() + "app/index.php?c=version&a=feedback&param=" + param(user);
    request.body = "content=hello&passid=5151";
    request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    // Sent by hand because get() leaves the method, body and headers at their defaults.
    auto sent = std::make_shared<std::optional<net::HttpResponse>>();
    m_client.start(request, [sent](net::HttpResponse response) { *sent = std::move(response); });
    ASSERT_TRUE(waitFor([sent] { return sent->has_value(); }));
    const std::string after = localNow();

    Value list = Value::parse(
        get("app/index.php?c=version&a=userNotification&param=" + param(user)).body, nullptr, false);
    // Must stop the test when it fails, since the next line takes the first entry.
    ASSERT_EQ(list["data"]["list"].size(), 1u) << list.dump();
    const Value& message = list["data"]["list"][0];
    // The text form "yyyy-MM-dd HH:mm:ss" sorts as the times do.
    for (const char* field : { "add_time", "reply_time" }) {
        SCOPED_TRACE(field);
        const std::string time = message.value(field, "");
        // The bounds are inclusive because the text holds whole seconds: a message sent and
        // answered within 10:00:59 has all three times equal.
        EXPECT_GE(time, before);
        EXPECT_LE(time, after);
    }
}

} // namespace
