/*
 * Sends hand-built HTTP requests to the running server and follows each one to its reply status,
 * the page's counts and labels, the upload folder and the shelf. The status alone doesn't tell the
 * outcome: a duplicate or a failed write still gets 200, and the failure appears only in the
 * counts, so the tests wait for those before they look at files or shelf. Notifications from the
 * connection are collected from before the page opens. Tests that need other limits set them
 * before opening the page.
 */
#include "tests/wifitransfer/WifiTransferFixture.h"

#include "platform/foundation/NotificationCenter.h"
#include "wifitransfer/DUVOWiFiHTTPConnection.h"

#include <sys/resource.h>

#include <csignal>
#include <mutex>

namespace {

class DUVOWiFiHTTPConnectionTest : public WifiTransferFixture {
protected:
    void SetUp() override
    {
        WifiTransferFixture::SetUp();
        // Registered before a test opens its page, so the first entry in m_posted is the first
        // thing the server reports. The callback and posted() share the mutex, because a
        // notification may be posted while the test reads.
        m_observation = foundation::NotificationCenter::defaultCenter().addObserver(
            DUVOWiFiHTTPConnection::kNotification, [this](const foundation::Notification& notification) {
                std::lock_guard lock(m_mutex);
                m_posted.push_back(notification.object);
            });
    }
    void TearDown() override
    {
        // Ends the observation while the page still exists, so connections closed by the base
        // TearDown add nothing more.
        m_observation.reset();
        WifiTransferFixture::TearDown();
    }
    // Returns a copy, so the caller can look at it without holding the lock while further
    // notifications arrive.
    std::vector<foundation::Value> posted()
    {
        std::lock_guard lock(m_mutex);
        return m_posted;
    }

private:
    std::mutex m_mutex;
    std::vector<foundation::Value> m_posted;
    foundation::Observation m_observation;
};

TEST_F(DUVOWiFiHTTPConnectionTest, anUploadBecomesAShelfBookAndItsDuplicateIsRefusedAfterTheAlert)
{
    openPage();
    loadPageInBrowser();
    // Loading the page is itself reported, as state 0 with an empty file name.
    ASSERT_EQ(
        posted().front(), (foundation::Value { { "WiFiNotification", 0 }, { "TransferFileName", "" } }));

    EXPECT_EQ(rawhttp::status(upload({ { "第一本.txt", "正文" } })), 200);
    ASSERT_TRUE(waitForCounts(1, 0));
    EXPECT_EQ(page->fileStateNumber()->text(), "成功：1, 失败：0");
    EXPECT_EQ(page->fileState()->text(), "[第一本] 传输成功");
    EXPECT_EQ(wifiFiles(), (std::map<std::string, std::string> { { "第一本.txt", "正文" } }));
    EXPECT_EQ(shelf(), (std::map<std::string, int> { { "第一本.txt", 1 } }));

    // Same name while the first book is still on the shelf: the reply is 200 all the same, and the
    // refusal shows only in the alert and the counts.
    EXPECT_EQ(rawhttp::status(upload({ { "第一本.txt", "另一份" } })), 200);
    ASSERT_TRUE(testsupport::waitFor([&] { return page->alertView() != nullptr; }));
    // Runs whatever is already queued, so the zero below isn't merely a count that had yet to
    // arrive.
    foundation::RunLoop::drain();
    EXPECT_EQ(page->failNum(), 0); // counted only once the alert is dismissed
    ASSERT_TRUE(host.findByText(DUVOWifiTransferVCtrl::kDuplicateMessage));
    screenshot("wifi-transfer-duplicate.png");
    ASSERT_TRUE(host.tapText(DUVOWifiTransferVCtrl::kDuplicateButton));
    ASSERT_TRUE(waitForCounts(1, 1));
    EXPECT_EQ(page->fileState()->text(), "[第一本已存在] 传输失败");
    EXPECT_EQ(posted().back()["TransferFileName"], "第一本.txt已存在");
    EXPECT_EQ(wifiFiles(), (std::map<std::string, std::string> { { "第一本.txt", "正文" } }));
    EXPECT_EQ(shelf(), (std::map<std::string, int> { { "第一本.txt", 1 } }));
}

TEST_F(DUVOWiFiHTTPConnectionTest, aLeftoverFileWhoseBookLeftTheShelfIsReplaced)
{
    // The file exists but no shelf record does, so the name is no duplicate and the new content
    // takes the place of "stale".
    std::filesystem::create_directories(wifiFolder());
    std::ofstream(wifiFolder() / "旧书.txt") << "stale";
    openPage();
    upload({ { "旧书.txt", "fresh" } });
    ASSERT_TRUE(waitForCounts(1, 0));
    EXPECT_EQ(wifiFiles()["旧书.txt"], "fresh");
    EXPECT_EQ(shelf()["旧书.txt"], 1);
}

TEST_F(DUVOWiFiHTTPConnectionTest, aLinkOrFolderInTheUploadFolderIsNeverFollowedOrRemoved)
{
    std::filesystem::create_directories(wifiFolder() / "folder.txt");
    // The link's target lies outside the upload folder; a write through the link would turn its
    // text into "overwrite".
    std::ofstream(home() / "outside.txt") << "outside";
    std::filesystem::create_symlink(home() / "outside.txt", wifiFolder() / "link.txt");
    openPage();
    // Both names end in the duplicate alert. A failure counts only once its alert is dismissed,
    // hence the tap in each round and the total of 0 and 2 afterwards.
    for (const char* name : { "folder.txt", "link.txt" }) {
        upload({ { name, "overwrite" } });
        ASSERT_TRUE(testsupport::waitFor([&] { return page->alertView() != nullptr; })) << name;
        ASSERT_TRUE(host.tapText(DUVOWifiTransferVCtrl::kDuplicateButton));
    }
    ASSERT_TRUE(waitForCounts(0, 2));
    EXPECT_TRUE(std::filesystem::is_directory(wifiFolder() / "folder.txt"));
    EXPECT_TRUE(std::filesystem::is_symlink(wifiFolder() / "link.txt"));
    std::ifstream outside(home() / "outside.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(outside), {}), "outside");
    EXPECT_TRUE(shelf().empty());
}

TEST_F(DUVOWiFiHTTPConnectionTest, theContentTypeDecidesWhetherABodyIsTaken)
{
    openPage();
    struct Case {
        const char* contentType;
        int status;
        bool stored;
    } cases[] = {
        { "multipart/form-data; boundary=b1", 200, true },
        { "multipart/form-data;boundary=b1", 200, true },
        { "multipart/form-data; boundary=\"b1\"", 200, true },
        { "multipart/form-data", 415, false },
        { "multipart/form-data; charset=utf-8", 415, false },
        { "text/plain; boundary=b1", 415, false },
    };
    // Expected running total: 1, 2, 3 over the accepted rows, then 3 for the rest. The failure
    // count stays 0 because a body refused for its type is not counted as a failed file.
    int stored = 0;
    for (const auto& c : cases) {
        // The row's index, taken from its address, gives case0.txt to case5.txt; this needs the
        // loop to iterate by reference. Distinct names keep a row from running into the duplicate
        // alert.
        std::string name = "case" + std::to_string(&c - cases) + ".txt";
        std::string reply = rawhttp::reply(port(),
            rawhttp::post("/?action=addBook", c.contentType, rawhttp::multipart("b1", { { name, "x" } })));
        EXPECT_EQ(rawhttp::status(reply), c.status) << c.contentType;
        stored += c.stored;
        ASSERT_TRUE(waitForCounts(stored, 0)) << c.contentType;
        EXPECT_EQ(wifiFiles().count(name), c.stored ? 1u : 0u) << c.contentType;
    }
    // Only the exact path takes uploads.
    std::string other = rawhttp::reply(port(),
        rawhttp::post("/?action=addbook", "multipart/form-data; boundary=b1",
            rawhttp::multipart("b1", { { "o.txt", "x" } })));
    // The path differs from the accepted one in a single letter's case, so the match is
    // case-sensitive.
    EXPECT_EQ(rawhttp::status(other), 405);
    EXPECT_EQ(wifiFiles().count("o.txt"), 0u);
}

TEST_F(DUVOWiFiHTTPConnectionTest, eachFilePartOfOnePostIsStoredAndPartsWithoutANameAreDropped)
{
    openPage();
    loadPageInBrowser();
    // Three parts under one boundary: a plain field without a file name, then two files. The field
    // counts as neither success nor failure, the backslash name fails, and "dir/ab.txt" is stored
    // under its last part, which gives 1 and 1.
    std::string body = "--b2\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nnot a file\r\n"
        + rawhttp::multipart("b2", { { "C:\\fakepath\\..\\report.pdf", "%PDF" }, { "dir/ab.txt", "two" } });
    EXPECT_EQ(rawhttp::status(upload({})), 200); // a body without parts stores nothing
    // The Windows-style name keeps its backslashes and is refused as a whole.
    std::string reply
        = rawhttp::reply(port(), rawhttp::post("/?action=addBook", "multipart/form-data; boundary=b2", body));
    EXPECT_EQ(rawhttp::status(reply), 200);
    ASSERT_TRUE(waitForCounts(1, 1));
    EXPECT_EQ(wifiFiles(), (std::map<std::string, std::string> { { "ab.txt", "two" } }));

    upload({ { "paper.pdf", "%PDF-1.4" } });
    ASSERT_TRUE(waitForCounts(2, 1));
    // Unlike ".txt", the ".pdf" ending stays in the label.
    EXPECT_EQ(page->fileState()->text(), "[paper.pdf] 传输成功");
    EXPECT_EQ(shelf(), (std::map<std::string, int> { { "ab.txt", 1 }, { "paper.pdf", 1 } }));

    // A GET of the page under its own name resets nothing.
    EXPECT_EQ(rawhttp::status(rawhttp::reply(port(), rawhttp::get("/index.htm"))), 200);
    foundation::RunLoop::drain();
    EXPECT_EQ(page->successNum(), 2);
}

TEST_F(DUVOWiFiHTTPConnectionTest, aWriteErrorDeletesThePartialFileAndReportsIt)
{
    openPage();
    // Files may not grow past 1 MB for a moment: the upload's write fails.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the process.
    // The limit holds for the whole process, so the old value is kept and put back right after the
    // upload.
    rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = old;
    // Lowers only the soft limit, which an unprivileged process may raise again. The upload is
    // three times as large, so its write must fail part-way.
    limit.rlim_cur = 1 << 20;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string reply = upload({ { "big.txt", std::string(3 << 20, 'a') } });
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(rawhttp::status(reply), 200);
    ASSERT_TRUE(waitForCounts(0, 1));
    EXPECT_EQ(page->transferFileName(), "big.txt");
    EXPECT_TRUE(wifiFiles().empty());
    EXPECT_TRUE(shelf().empty());
}

TEST_F(DUVOWiFiHTTPConnectionTest, filesAndBodiesOverTheLimitsAreRefusedWith413)
{
    setSetting(WifiTransferSettings::kMaxFileBytesKey, "1000");
    setSetting(WifiTransferSettings::kMaxRequestBytesKey, "4000");
    openPage();
    // The file limit is inclusive: 1000 bytes pass and 1001 don't. The 1001-byte file fits the
    // request limit of 4000, so it is refused as a file and counted as a failure.
    EXPECT_EQ(rawhttp::status(upload({ { "small.txt", std::string(1000, 's') } })), 200);
    EXPECT_EQ(rawhttp::status(upload({ { "large.txt", std::string(1001, 'l') } })), 413);
    ASSERT_TRUE(waitForCounts(1, 1));
    EXPECT_EQ(rawhttp::status(upload({ { "huge.txt", std::string(5000, 'h') } })), 413);
    foundation::RunLoop::drain();
    EXPECT_EQ(page->failNum(), 1); // refused before any part was read
    EXPECT_EQ(wifiFiles(), (std::map<std::string, std::string> { { "small.txt", std::string(1000, 's') } }));
}

TEST_F(DUVOWiFiHTTPConnectionTest, aChunkedUploadPastTheRequestLimitGets413AndItsFileGoesAtOnce)
{
    setSetting(WifiTransferSettings::kMaxRequestBytesKey, "4000");
    openPage();
    // A chunked request announces no total length, so the limit can only be noticed as data
    // arrives: 3000 bytes are within 4000, and the next 1500 make 4500.
    std::string body = rawhttp::multipart("c1", { { "chunked.txt", std::string(5000, 'c') } });
    rawhttp::Socket socket(port());
    socket.send(rawhttp::chunkedPost("/?action=addBook", "multipart/form-data; boundary=c1"));
    socket.send(rawhttp::chunk(body.substr(0, 3000)));
    // Seeing the file on disk first proves that its later absence is a deletion.
    ASSERT_TRUE(testsupport::waitFor([&] { return std::filesystem::exists(wifiFolder() / "chunked.txt"); }));
    // Passing the limit ends the file while the body is still coming.
    socket.send(rawhttp::chunk(body.substr(3000, 1500)));
    ASSERT_TRUE(waitForCounts(0, 1));
    EXPECT_EQ(page->transferFileName(), "chunked.txt");
    EXPECT_TRUE(wifiFiles().empty());
    // Sends the remaining bytes and the empty chunk that ends the body; the 413 is read after
    // that.
    socket.send(rawhttp::chunk(body.substr(4500)) + rawhttp::chunk(""));
    EXPECT_EQ(rawhttp::status(socket.readAll()), 413);
    foundation::RunLoop::drain();
    // The file was already counted when the limit was passed; finishing the request must not count
    // it again.
    EXPECT_EQ(page->failNum(), 1);
    EXPECT_TRUE(shelf().empty());
}

} // namespace
