#include "bookdata/DUVOMKNetworkAPIClient.h"

#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpRequest.h"
#include "tests/bookdata/BookServiceRequestTest.h"
#include "tests/support/ShownMessages.h"

using bookservice::ScriptedReply;
using foundation::Value;

namespace {

class DUVOMKNetworkAPIClientTest : public BookServiceRequestTest { };

TEST_F(DUVOMKNetworkAPIClientTest, withoutANetworkItAnswersAtOnceAndSendsNothing)
{
    net::Reachability::setOverride(false);
    std::shared_ptr<DUVOResponse> reply;
    DUVOMKNetworkAPIClient::sharedClient().startPublicRequest(
        DUVORequest::autoRegister(), [&reply](auto response) { reply = response; });

    ASSERT_TRUE(reply) << "the block runs before the call returns";
    EXPECT_EQ(reply->retCode(), -1);
    ASSERT_TRUE(reply->error());
    EXPECT_EQ(reply->error()->code, -99);
    EXPECT_EQ(reply->error()->domain, "");
    EXPECT_EQ(*noNetworkNotices, 1);

    foundation::RunLoop::drain();
    EXPECT_EQ(service().requestCount(), 0u);
}

// The limit is how long a request may go without progress, on the run loop's
// clock; a stalled reply ends with the time-out once 30 s pass, not before.
TEST_F(DUVOMKNetworkAPIClientTest, theThirtySecondLimitIsAnIdleLimitOnTheClock)
{
    service().queueReply("login.autoRegister", ScriptedReply::stalled());
    auto reply = start(DUVORequest::autoRegister(), true);
    ASSERT_TRUE(waitFor([this] { return service().requestCount() == 1; }));
    advance(29);
    foundation::RunLoop::drain();
    EXPECT_FALSE(*reply);
    advance(3);
    ASSERT_TRUE(waitFor([reply] { return *reply != nullptr; }));
    EXPECT_EQ((*reply)->retCode(), -1);
    ASSERT_TRUE((*reply)->error());
    EXPECT_EQ((*reply)->error()->code, net::kErrorTimedOut);

    auto registered = send(DUVORequest::autoRegister(), true);
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->retCode(), 1);
    EXPECT_EQ(registered->user().passid, 900001);
}

// Both clients' replies keep the network layer's cap: a confirmation padded
// past it is a failure, never read whole nor taken for an answer.
TEST_F(DUVOMKNetworkAPIClientTest, aReplyPastTheCapIsAFailureOnBothClients)
{
    const std::string padded = R"({"status":1,"data":{},"pad":")"
        + std::string(net::HttpRequest::kDefaultMaxBodyBytes, 'x') + R"("})";
    for (const bool perRequestClient : { true, false }) {
        service().queueReply("login.autoRegister", ScriptedReply::text(padded, "application/json"));
        const auto reply = send(DUVORequest::autoRegister(), perRequestClient);
        ASSERT_TRUE(reply) << perRequestClient;
        EXPECT_EQ(reply->retCode(), -1) << perRequestClient;
        ASSERT_TRUE(reply->error()) << perRequestClient;
        EXPECT_EQ(reply->error()->code, net::kErrorDataLengthExceedsMaximum) << perRequestClient;
    }
}

} // namespace
