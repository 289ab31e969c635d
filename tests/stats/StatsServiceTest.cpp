// The stand-in service itself: a post is read only with the sign of a session
// it issued and a key it knows.
#include "tests/stats/StatsFixture.h"

#include "platform/foundation/Crypto.h"
#include "platform/net/HttpClient.h"
#include "stats/RCEncryption.h"
#include "stats/RCNetWork.h"

#include <gtest/gtest.h>

using foundation::Value;

namespace {

class StatsServiceTest : public statstest::StatsFixture {
protected:
    // Makes the asynchronous client look synchronous by spinning the run loop until the callback
    // has stored the answer. Without an answer it records a failure and returns an empty response,
    // so the caller still gets a value to look at.
    net::HttpResponse send(net::HttpRequest request)
    {
        std::optional<net::HttpResponse> answer;
        client.start(std::move(request), [&](net::HttpResponse response) { answer = std::move(response); });
        EXPECT_TRUE(testsupport::waitFor([&] { return answer.has_value(); }));
        return answer.value_or(net::HttpResponse {});
    }
    net::HttpClient client;
};

TEST_F(StatsServiceTest, aPostIsReadOnlyWithAnIssuedSessionAndAKnownKey)
{
    net::HttpRequest session;
    session.url = service.baseUrl() + "/index.php?action=session";
    const auto cookies = RCNetWork::cookies(send(session));
    ASSERT_EQ(cookies.size(), 3u);

    const Value report = { { "header", { { "uid", "u" } } }, { "body", Value::object() } };
    // The key and goodSign shape the request; signValid and read are what the service must report
    // about it.
    struct Case {
        const char* name;
        std::string key;
        bool goodSign;
        bool signValid;
        bool read;
    };
    // The sign and the key are judged apart. The sign is an MD5 over the encoded text, the
    // session's key and its sid, so putting "x" for the sid spoils the sign but leaves the data
    // readable. An unknown app key does the reverse: the sign over that text still holds, but the
    // report cannot be read.
    const Case cases[] = {
        { "issued", statstest::kAppKey, true, true, true },
        { "forgedSign", statstest::kAppKey, false, false, true },
        { "unknownKey", "ffffffffffffffffffffffffffffffff", true, true, false },
    };
    for (const auto& c : cases) {
        const std::string encoded = RCEncryption::getEncodePostMsgDataWithParams(report, c.key, "reader_ios");
        const std::string sign = foundation::Crypto::md5Hex(
            encoded + cookies.at("key") + (c.goodSign ? cookies.at("sid") : "x"));
        net::HttpRequest post;
        post.method = "POST";
        post.url = service.baseUrl() + "/index.php?action=sendData";
        post.body = RCNetWork::formBody({ { "data", RCEncryption::URLEncodedString(encoded) },
            { "project", "reader_ios" }, { "sign", sign } });
        const auto reply = send(post);
        // 111 needs both a valid sign and a readable report; either one missing gives 102.
        EXPECT_EQ(Value::parse(reply.body)["code"], c.signValid && c.read ? 111 : 102) << c.name;
        const auto seen = service.posts().back();
        EXPECT_EQ(seen.signValid, c.signValid) << c.name;
        EXPECT_EQ(seen.report == report, c.read) << c.name;
    }
}

} // namespace
