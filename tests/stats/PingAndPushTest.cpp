// The activation ping on the wire, and the tags and alias the push client gets.
#include "tests/stats/StatsFixture.h"

#include "platform/foundation/Queue.h"
#include "platform/services/PushClient.h"
#include "stats/JPushSetTagsAndAlias.h"
#include "stats/UmengManager.h"

#include <gtest/gtest.h>

using Tags = JPushSetTagsAndAlias::Tags;

namespace {

class PingTest : public statstest::StatsFixture {
protected:
    // Returns the path and query exactly as the service received them, so the tests also cover
    // escaping and field order.
    std::string pingTarget()
    {
        UmengManager::sharedManager().initUmengTrack();
        // The request may arrive after the call returns, hence the wait; if none comes, the
        // expectation fails and the empty string below avoids back() on an empty list.
        EXPECT_TRUE(testsupport::waitFor([&] { return service.requestCount() >= 1; }));
        auto requests = service.requests();
        return requests.empty() ? "" : requests.back().target;
    }
};

TEST_F(PingTest, activationPingCarriesTheDeviceFields)
{
    device->deviceName = "My Phone";
    device->mac = "A0:B1:C2:D3:E4:F5";
    device->advertising = "6D92078A-8246-4BA4-AE5B-76104861E7DC";
    // The space in the name becomes %20 while the colons of the address stay as they are. The idfv
    // value comes from the fixture's device.
    EXPECT_EQ(pingTarget(),
        "/ping/" + std::string(RCSettings::kAnalyticsAppKeyDefault)
            + "/?devicename=My%20Phone&mac=A0:B1:C2:D3:E4:F5&idfa=6D92078A-8246-4BA4-AE5B-76104861E7DC"
              "&idfv=0F3C1E52-7A4B-4C11-9D2E-5B6A7C8D9E0F");
}

TEST_F(PingTest, missingIdentifiersAndFieldCharactersInTheNameKeepTheQueryWhole)
{
    device->deviceName = "A&b=c%d 中";
    device->tracking = false;
    device->advertising = "6D92078A-8246-4BA4-AE5B-76104861E7DC";
    device->vendor.reset();
    // Escaping &, = and % keeps the name from ending its field early, and 中 goes out as its three
    // UTF-8 bytes. With tracking off the advertising id is left out although one is set, whereas
    // the absent address is written as (null).
    EXPECT_EQ(pingTarget(),
        "/ping/" + std::string(RCSettings::kAnalyticsAppKeyDefault)
            + "/?devicename=A%26b%3Dc%25d%20%E4%B8%AD&mac=(null)&idfa=&idfv=");
}

TEST(PushTags, tagsAndAliasAreCleanedBeforeThePushClient)
{
    struct Case {
        const char* name;
        Tags tags;
        std::optional<std::string> alias;
        Tags expectedTags;
        std::optional<std::string> expectedAlias;
    };
    // An empty set and a set of just the empty string both become no tags, but an empty string
    // beside a real tag is passed on. An empty alias becomes no alias.
    const Case cases[] = {
        { "onlyEmpty", std::set<std::string> { "" }, "", std::nullopt, std::nullopt },
        { "noMembers", std::set<std::string> {}, "1_123", std::nullopt, "1_123" },
        { "emptyWithOthers", std::set<std::string> { "", "Payment" }, "0_7",
            std::set<std::string> { "", "Payment" }, "0_7" },
        { "anonymous", std::set<std::string> { "Register", "NoPayment" }, "1_123",
            std::set<std::string> { "Register", "NoPayment" }, "1_123" },
    };
    auto& client = services::PushClient::shared();
    for (const auto& c : cases) {
        client.reset();
        JPushSetTagsAndAlias::sharedJPushTagsAndAlias().setTags(c.tags, c.alias);
        ASSERT_EQ(client.calls().size(), 1u) << c.name;
        EXPECT_EQ(client.calls()[0].tags, c.expectedTags) << c.name;
        EXPECT_EQ(client.calls()[0].alias, c.expectedAlias) << c.name;
    }
    // The client's answer, an error included, changes nothing.
    client.setResultCode(6002);
    JPushSetTagsAndAlias::sharedJPushTagsAndAlias().setTags(std::set<std::string> { "Register" }, "1_1");
    foundation::RunLoop::drain();
    // One call remains from the last case, since nothing reset the client after it, and this one
    // makes two; a retry after the error would make three.
    EXPECT_EQ(client.calls().size(), 2u);
    client.reset();
}

} // namespace
