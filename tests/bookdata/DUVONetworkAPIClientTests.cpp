/*
 * Sends requests through the shared network client to a scripted HTTP service and checks what
 * reaches the completion block: retCode, error, data and, for downloads, the stored file. A test
 * queues a reply under a name such as "bookShelf.sync", the c and a values of the address, before
 * it sends the matching request. The fixture's `send` and `download` hand back a finished result,
 * while `start` hands back a slot that fills later, so a test can move the clock or cancel in
 * between.
 */
#include "bookdata/DUVONetworkAPIClient.h"

#include "bookdata/BookServiceSettings.h"
#include "bookdata/RCBookManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "tests/bookdata/BookServiceRequestTest.h"

#include <fstream>

using bookservice::ScriptedReply;
using foundation::Value;

namespace {

class DUVONetworkAPIClientTest : public BookServiceRequestTest {
protected:
    // An alias of the shared client, not a copy, so a timeout set through it changes the shared
    // object.
    DUVONetworkAPIClient& client = DUVONetworkAPIClient::sharedClient();

    // Binary mode keeps the bytes unchanged. A file that cannot be opened reads as an empty
    // string, so a missing download shows up as a content mismatch.
    static std::string readFile(const std::filesystem::path& path)
    {
        std::ifstream stream(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }
};

TEST_F(DUVONetworkAPIClientTest, repliesAreMappedFromTheBookServiceEnvelope)
{
    // Has to come before the builder runs, because the builder picks the novel or the printed-book
    // address from the current book type.
    setBookType(0);
    auto reply = send(DUVORequest::getChapterContentWithBookID("10001", "1000101"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->retCode(), 1);
    EXPECT_FALSE(reply->error());
    ASSERT_TRUE(reply->objectData());
    EXPECT_TRUE(
        (*reply->objectData())["content"].get<std::string>().starts_with("<p>\u3000\u3000第一章 旧信"));
}

// Every way a reply can be unusable ends in retCode -1 with the error set.
TEST_F(DUVONetworkAPIClientTest, unusableRepliesEndInAFailedResponse)
{
    struct Case {
        const char* name;
        ScriptedReply reply;
    };
    // Each entry leaves one thing wrong. "1" is valid JSON of an accepted type but not an object,
    // and the text/plain body would be a good reply under a JSON content type.
    const Case cases[] = {
        { "not JSON", ScriptedReply::text("<html>busy</html>") },
        { "JSON fragment", ScriptedReply::text("1", "application/json") },
        { "truncated", ScriptedReply::truncated(R"({"status":1,"data":{"title":"a long enough title"}})") },
        { "server error", ScriptedReply::statusCode(500) },
        { "not found", ScriptedReply::statusCode(404) },
        { "content type not accepted", ScriptedReply::text(R"({"status":1})", "text/plain") },
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        service().queueReply("bookShelf.sync", item.reply);
        auto reply = send(DUVORequest::getDefaultData());
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->retCode(), -1);
        // The service's own error fields stay empty here, so a caller has to look at `error()` to
        // learn why the request failed.
        EXPECT_EQ(reply->errorCode(), 0);
        EXPECT_FALSE(reply->desc());
        EXPECT_FALSE(reply->objectData());
        EXPECT_TRUE(reply->error());
    }
}

// The limit counts time without progress on the run loop's clock, so the test
// moves the clock instead of racing a short limit against a slow reply.
TEST_F(DUVONetworkAPIClientTest, aStalledReplyTimesOutAfterTheIdleLimit)
{
    client.setTimeoutInterval(5);
    service().queueReply("bookShelf.sync", ScriptedReply::stalled());
    auto reply = start(DUVORequest::getDefaultData());
    // The request must be under way before the clock moves, or the advance would not count as idle
    // time for it.
    ASSERT_TRUE(waitFor([this] { return service().requestCount() == 1; }));
    // 4 is below the limit of 5, so the slot must still be empty after the drain; the next step
    // brings the total to 7 and passes the limit.
    advance(4);
    foundation::RunLoop::drain();
    EXPECT_FALSE(*reply);
    advance(3);
    ASSERT_TRUE(waitFor([reply] { return *reply != nullptr; }));
    EXPECT_EQ((*reply)->retCode(), -1);
    ASSERT_TRUE((*reply)->error());
    EXPECT_EQ((*reply)->error()->code, net::kErrorTimedOut);
}

TEST_F(DUVONetworkAPIClientTest, aRefusedConnectionEndsInAFailedResponse)
{
    // Read while the service still runs. Once it has stopped, nothing listens on this port and the
    // connection is refused.
    const int port = service().port();
    service().stop();
    // The last argument, 1, overwrites a base address already in the environment. This must happen
    // before the request is built and sent.
    setenv(foundation::Settings::environmentName(BookServiceSettings::kBaseURL.key).c_str(),
        ("http://127.0.0.1:" + std::to_string(port) + "/").c_str(), 1);
    auto reply = send(DUVORequest::getDefaultData());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->retCode(), -1);
    ASSERT_TRUE(reply->error());
    EXPECT_EQ(reply->error()->code, net::kErrorCannotConnectToHost);
}

// Every request ends in exactly one block call, also one that cannot be sent.
TEST_F(DUVONetworkAPIClientTest, aNullRequestOrAnotherMethodStillCallsTheBlockOnce)
{
    auto put = DUVORequest::getDefaultData();
    put->setMethod("PUT");
    // The block shares ownership of the list, so a call that comes late still writes to live
    // memory.
    auto calls = std::make_shared<std::vector<std::shared_ptr<DUVOResponse>>>();
    auto record = [calls](std::shared_ptr<DUVOResponse> reply) { calls->push_back(std::move(reply)); };
    client.startPublicRequest(put, record);
    client.startPublicRequest(nullptr, record);
    EXPECT_TRUE(calls->empty()) << "answered later, like every other failure";
    auto downloaded = std::make_shared<int>(0);
    DUVONetworkAPIClient::startDownloadRequest(nullptr, [downloaded](auto reply, auto file) {
        ++*downloaded;
        EXPECT_TRUE(reply->error());
        EXPECT_TRUE(file.empty());
    });
    ASSERT_TRUE(waitFor([calls, downloaded] { return calls->size() == 2 && *downloaded == 1; }));
    // Gives a wrong second call the chance to arrive before the counts are checked again.
    foundation::RunLoop::drain();
    EXPECT_EQ(calls->size(), 2u);
    for (const auto& reply : *calls) {
        EXPECT_EQ(reply->retCode(), -1);
        EXPECT_TRUE(reply->error());
    }
    EXPECT_EQ(*downloaded, 1);
    EXPECT_EQ(service().requestCount(), 0u);
}

TEST_F(DUVONetworkAPIClientTest, downloadsStoreTheFileAtItsTargetWithTheUserAgent)
{
    // The book id names both folder and file; the "readme.txt" in the address plays no part.
    const auto target = documents() / "Book" / "10002" / "10002.zip";
    auto done = download(
        DUVODownloadRequest::downloadTushuWithBookID("10002", service().baseUrl() + "files/readme.txt"));
    ASSERT_TRUE(done.reply);
    // A download that succeeds has retCode 0, and so has one that fails, so `error()` is what
    // tells them apart.
    EXPECT_EQ(done.reply->retCode(), 0);
    ASSERT_FALSE(done.reply->error()) << done.reply->error()->description;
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
    // Empty until the block runs, which keeps "not finished yet" apart from "finished with false".
    // The book can be read only after that.
    std::optional<bool> unpacked;
    RCBookManager::upzipFileAsyncWithBookID("10002", [&unpacked](bool success) { unpacked = success; });
    ASSERT_TRUE(waitFor([&unpacked] { return unpacked.has_value(); }));
    EXPECT_TRUE(*unpacked);
    auto info = RCBookManager::defaultManager().zipFileBookMessageWithBookID("10002");
    ASSERT_TRUE(info);
    EXPECT_EQ((*info)["title"], "山海行记");
    EXPECT_TRUE(RCBookManager::getChapterContentWithBookID("10002", "1000201")
                    .value_or("")
                    .starts_with("<p>\u3000\u3000第一章 出发"));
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
        // directory_iterator throws for a missing folder, so this line also requires that the
        // download created it, even for the address that is not http.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 0);
    }
}

TEST_F(DUVONetworkAPIClientTest, cancellingByAddressCancelsOnlyTheMatchingRequests)
{
    setBookType(0);
    // The chapter replies never come on their own; the shelf's comes once released.
    service().queueReply("book.getChapterContent", ScriptedReply::stalled());
    service().queueReply("book.getChapterContent", ScriptedReply::stalled());
    service().queueReply("bookShelf.sync", ScriptedReply::json(Value { { "status", 1 } }).after(0.2));

    // Chapter text and chapter price use the same c and a values and differ in their parameters,
    // so cancelling by address has to end both.
    const ReplySlot chapter[] = { start(DUVORequest::getChapterContentWithBookID("10001", "1000101")),
        start(DUVORequest::getChapterContentInfoWithBookID("10001", "1000102")) };
    const ReplySlot shelf = start(DUVORequest::getDefaultData());
    // All three requests must have reached the service, so that the cancel calls meet running
    // requests.
    ASSERT_TRUE(waitFor([this] { return service().requestCount() == 3; }));

    // The shelf request has to outlive both calls and still end with its own reply, retCode 1.
    client.cancelOperationWithURLS({ "" });
    client.cancelAllGetChapterContentOperation();
    ASSERT_TRUE(waitFor([&chapter, shelf] { return *chapter[0] && *chapter[1] && *shelf; }));
    for (const auto& reply : chapter) {
        EXPECT_EQ((*reply)->retCode(), -1);
        ASSERT_TRUE((*reply)->error());
        EXPECT_EQ((*reply)->error()->code, net::kErrorCancelled);
    }
    EXPECT_EQ((*shelf)->retCode(), 1);
    EXPECT_FALSE((*shelf)->error());
}

} // namespace
