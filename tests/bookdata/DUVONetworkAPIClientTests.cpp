#include "bookdata/DUVONetworkAPIClient.h"

#include "bookdata/RCBookManager.h"
#include "platform/foundation/Settings.h"
#include "tests/bookdata/BookServiceRequestTest.h"

#include <fstream>

using bookservice::ScriptedReply;
using foundation::Value;

namespace {

class DUVONetworkAPIClientTest : public BookServiceRequestTest {
protected:
    DUVONetworkAPIClient& client = DUVONetworkAPIClient::sharedClient();

    static std::string readFile(const std::filesystem::path& path)
    {
        std::ifstream stream(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }
};

TEST_F(DUVONetworkAPIClientTest, repliesAreMappedFromTheBookServiceEnvelope)
{
    setBookType(0);
    auto reply = send(DUVORequest::getChapterContentWithBookID("10001", "1000101"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->retCode(), 1);
    EXPECT_FALSE(reply->error());
    ASSERT_TRUE(reply->objectData());
    EXPECT_TRUE((*reply->objectData())["content"].get<std::string>().starts_with("第一章 旧信"));
}

// Every way a reply can be unusable ends in retCode -1 with the error set.
TEST_F(DUVONetworkAPIClientTest, unusableRepliesEndInAFailedResponse)
{
    struct Case {
        const char* name;
        ScriptedReply reply;
    };
    const Case cases[] = {
        { "not JSON", ScriptedReply::text("<html>busy</html>") },
        { "JSON fragment", ScriptedReply::text("1", "application/json") },
        { "truncated", ScriptedReply::truncated(R"({"status":1,"data":{"title":"a long enough title"}})") },
        { "server error", ScriptedReply::statusCode(500) },
        { "not found", ScriptedReply::statusCode(404) },
        { "content type not accepted", ScriptedReply::text(R"({"status":1})", "text/plain") },
        { "time-out", ScriptedReply::json(Value { { "status", 1 } }).after(3) },
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const bool timeOut = std::string(item.name) == "time-out";
        client.setTimeoutInterval(timeOut ? 0.5 : DUVONetworkAPIClient::kDefaultTimeoutSeconds);
        service().queueReply("bookShelf.sync", item.reply);
        auto reply = send(DUVORequest::getDefaultData());
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->retCode(), -1);
        EXPECT_EQ(reply->errorCode(), 0);
        EXPECT_FALSE(reply->desc());
        EXPECT_FALSE(reply->objectData());
        ASSERT_TRUE(reply->error());
        if (timeOut) {
            EXPECT_EQ(reply->error()->code, net::kErrorTimedOut);
        }
    }
}

TEST_F(DUVONetworkAPIClientTest, aRefusedConnectionEndsInAFailedResponse)
{
    const int port = service().port();
    service().stop();
    setenv(foundation::Settings::environmentName(foundation::Settings::kBookServiceBaseURL).c_str(),
        ("http://127.0.0.1:" + std::to_string(port) + "/").c_str(), 1);
    auto reply = send(DUVORequest::getDefaultData());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->retCode(), -1);
    ASSERT_TRUE(reply->error());
    EXPECT_EQ(reply->error()->code, net::kErrorCannotConnectToHost);
}

TEST_F(DUVONetworkAPIClientTest, aMethodOtherThanGetOrPostSendsNothing)
{
    bool called = false;
    auto request = DUVORequest::getDefaultData();
    request->setMethod("PUT");
    client.startPublicRequest(request, [&called](auto) { called = true; });
    client.startPublicRequest(nullptr, [&called](auto) { called = true; });
    // A later request's reply proves the earlier ones had their chance.
    ASSERT_TRUE(send(DUVORequest::getScore()));
    EXPECT_FALSE(called);
    EXPECT_EQ(service().requestCount(), 1u);
}

TEST_F(DUVONetworkAPIClientTest, downloadsStoreTheFileAtItsTargetWithTheUserAgent)
{
    const auto target = documents() / "Book" / "10002" / "10002.zip";
    auto done = download(
        DUVODownloadRequest::downloadTushuWithBookID("10002", service().baseUrl() + "files/readme.txt"));
    ASSERT_TRUE(done.reply);
    EXPECT_EQ(done.reply->retCode(), 0);
    EXPECT_FALSE(done.reply->error());
    EXPECT_EQ(done.file, target);
    EXPECT_EQ(readFile(target), "sample file\n");
    EXPECT_EQ(service().requests().at(0).header("User-Agent"), DUVORequest::defaultUserAgent());
    // Only the target is left in the book's folder: the temporary file was moved.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target.parent_path()), {}), 1);
}

TEST_F(DUVONetworkAPIClientTest, aChapterPackageDownloadsAndUnpacks)
{
    auto done = download(DUVODownloadRequest::getChapterPackageWithBookID("10002", 0));
    ASSERT_TRUE(done.reply);
    ASSERT_FALSE(done.reply->error());
    std::optional<bool> unpacked;
    RCBookManager::upzipFileAsyncWithBookID("10002", [&unpacked](bool success) { unpacked = success; });
    ASSERT_TRUE(waitFor([&unpacked] { return unpacked.has_value(); }));
    EXPECT_TRUE(*unpacked);
    auto info = RCBookManager::defaultManager().zipFileBookMessageWithBookID("10002");
    ASSERT_TRUE(info);
    EXPECT_EQ((*info)["title"], "山海行记");
    EXPECT_EQ(RCBookManager::getChapterContentWithBookID("10002", "1000201").value_or("").substr(0, 16),
        "第一章 出发");
}

TEST_F(DUVONetworkAPIClientTest, aFailedDownloadKeepsRetCodeZeroAndLeavesNoFile)
{
    const auto folder = documents() / "Book" / "10002";
    struct Case {
        const char* name;
        std::string address;
    };
    const Case cases[] = {
        { "404", service().baseUrl() + "files/missing.zip" },
        { "not http", "file:///etc/hostname" },
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        auto done = download(DUVODownloadRequest::downloadTushuWithBookID("10002", item.address));
        ASSERT_TRUE(done.reply);
        EXPECT_EQ(done.reply->retCode(), 0);
        EXPECT_TRUE(done.reply->error());
        EXPECT_TRUE(done.file.empty());
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 0);
    }
}

TEST_F(DUVONetworkAPIClientTest, cancellingByAddressCancelsOnlyTheMatchingRequests)
{
    setBookType(0);
    service().queueReply("book.getChapterContent", ScriptedReply::json(Value { { "status", 1 } }).after(3));
    service().queueReply("book.getChapterContent", ScriptedReply::json(Value { { "status", 1 } }).after(3));
    service().queueReply("bookShelf.sync", ScriptedReply::json(Value { { "status", 1 } }).after(0.2));

    std::vector<std::shared_ptr<DUVOResponse>> chapter(2);
    std::shared_ptr<DUVOResponse> shelf;
    client.startPublicRequest(DUVORequest::getChapterContentWithBookID("10001", "1000101"),
        [&](auto reply) { chapter[0] = reply; });
    client.startPublicRequest(DUVORequest::getChapterContentInfoWithBookID("10001", "1000102"),
        [&](auto reply) { chapter[1] = reply; });
    client.startPublicRequest(DUVORequest::getDefaultData(), [&](auto reply) { shelf = reply; });
    ASSERT_TRUE(waitFor([this] { return service().requestCount() == 3; }));

    client.cancelOperationWithURLS({ "" });
    client.cancelAllGetChapterContentOperation();
    ASSERT_TRUE(waitFor([&] { return chapter[0] && chapter[1] && shelf; }));
    for (const auto& reply : chapter) {
        EXPECT_EQ(reply->retCode(), -1);
        ASSERT_TRUE(reply->error());
        EXPECT_EQ(reply->error()->code, net::kErrorCancelled);
    }
    EXPECT_EQ(shelf->retCode(), 1);
    EXPECT_FALSE(shelf->error());
}

} // namespace
