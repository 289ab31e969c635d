#include "bookdata/DUVOMKNetworkAPIClient.h"

#include "platform/foundation/RunLoop.h"
#include "tests/bookdata/BookServiceRequestTest.h"
#include "tests/support/ShownMessages.h"

using bookservice::ScriptedReply;
using foundation::Value;

namespace {

class DUVOMKNetworkAPIClientTest : public BookServiceRequestTest { };

TEST_F(DUVOMKNetworkAPIClientTest, withoutANetworkItAnswersAtOnceAndSendsNothing)
{
    net::Reachability::setOverride(false);
    testsupport::ShownMessages shownMessages;
    APNotificationCenter::showLoading();
    std::shared_ptr<DUVOResponse> reply;
    DUVOMKNetworkAPIClient::sharedClient().startPublicRequest(
        DUVORequest::autoRegister(), [&reply](auto response) { reply = response; });

    ASSERT_TRUE(reply) << "the block runs before the call returns";
    EXPECT_EQ(reply->retCode(), -1);
    ASSERT_TRUE(reply->error());
    EXPECT_EQ(reply->error()->code, -99);
    EXPECT_EQ(reply->error()->domain, "");
    for (const auto& label : APNotificationCenter::visibleIndicators())
        EXPECT_NE(label, APNotificationCenter::kLoadingText);
    const auto& shown = shownMessages.texts();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "无网络连接");

    foundation::RunLoop::drain();
    EXPECT_EQ(service().requestCount(), 0u);
}

TEST_F(DUVOMKNetworkAPIClientTest, eachRequestRunsWithTheConfiguredTimeLimit)
{
    DUVOMKNetworkAPIClient::sharedClient().setTimeoutInterval(0.5);
    service().queueReply("login.autoRegister", ScriptedReply::json(Value { { "status", 1 } }).after(3));
    auto reply = send(DUVORequest::autoRegister(), true);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->retCode(), -1);
    ASSERT_TRUE(reply->error());
    EXPECT_EQ(reply->error()->code, net::kErrorTimedOut);

    DUVOMKNetworkAPIClient::sharedClient().setTimeoutInterval(DUVOMKNetworkAPIClient::kDefaultTimeoutSeconds);
    auto registered = send(DUVORequest::autoRegister(), true);
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->retCode(), 1);
    EXPECT_EQ(registered->user().passid, 900001);
}

} // namespace
