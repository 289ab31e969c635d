// Clients that are broken or hostile, against one running server: names that
// try to leave the upload folder, bodies cut off, a client that stalls, and
// many uploads at once. Afterwards the folder holds exactly the complete
// files, the shelf holds each of them once, and the server still answers.
#include "tests/wifitransfer/WifiTransferFixture.h"

#include <thread>

namespace fs = std::filesystem;

namespace {

class HostileClientsTest : public WifiTransferFixture {
protected:
    // Headers and the first `keep` bytes of an upload's body, then the socket closes.
    void cutOffUpload(const std::string& name, std::size_t keep)
    {
        std::string body = rawhttp::multipart("cut", { { name, std::string(4000, 'c') } });
        std::string request = rawhttp::post("/?action=addBook", "multipart/form-data; boundary=cut", body);
        rawhttp::Socket socket(port());
        socket.send(request.substr(0, request.size() - body.size() + keep));
        // Wait until the server has opened the file, so the cut lands inside it.
        ASSERT_TRUE(foundation::RunLoop::runUntil([&] { return fs::exists(wifiFolder() / name); }, 10));
    }

    // Every regular file under the home that is not the store's or the app's own.
    std::vector<fs::path> strayFiles() const
    {
        std::vector<fs::path> stray;
        for (const auto& entry : fs::recursive_directory_iterator(home())) {
            auto relative = fs::relative(entry.path(), home());
            auto top = relative.begin()->string();
            if (entry.is_directory() || top == "Library"
                || relative.parent_path() == fs::path("Documents/WiFiBook")
                || relative.filename().string().starts_with("Model.sqlite"))
                continue;
            stray.push_back(relative);
        }
        return stray;
    }
};

TEST_F(HostileClientsTest, theServerHoldsUpAgainstBrokenAndHostileClients)
{
    bool etcHadX = fs::exists("/etc/x"), etcHadY = fs::exists("/etc/y");
    openPage();
    loadPageInBrowser();
    int success = 0, fail = 0;

    // Names: what may not be a file is refused; a path keeps only its last part.
    struct Case {
        std::string sent;
        const char* storedAs; // nullptr: refused
    } names[] = {
        { "..", nullptr },
        { "../x", "x" },
        { "a\\b", nullptr },
        { std::string("a\0b.txt", 7), nullptr },
        { "tab\there.txt", nullptr },
        { ".hidden.txt", nullptr },
        { std::string(300, 'n') + ".txt", nullptr },
        { "/etc/y", "y" },
    };
    for (const auto& c : names) {
        EXPECT_EQ(rawhttp::status(upload({ { c.sent, "text of " + c.sent } })), 200);
        (c.storedAs ? success : fail) += 1;
        ASSERT_TRUE(waitForCounts(success, fail)) << c.sent;
        if (c.storedAs) {
            EXPECT_EQ(wifiFiles()[c.storedAs], "text of " + c.sent);
        }
    }
    // "/etc/x" becomes "x", which the shelf already holds: a duplicate.
    upload({ { "/etc/x", "again" } });
    ASSERT_TRUE(foundation::RunLoop::runUntil([&] { return page->alertView() != nullptr; }));
    ASSERT_TRUE(host.tapText(DUVOWifiTransferVCtrl::kDuplicateButton));
    ASSERT_TRUE(waitForCounts(success, ++fail));
    EXPECT_EQ(wifiFiles()["x"], "text of ../x");

    // A body cut off half-way, and a client that sends a little and then stalls
    // past the idle timeout: no partial file, each reported refused.
    cutOffUpload("cut.txt", 2000);
    ASSERT_TRUE(waitForCounts(success, ++fail));
    EXPECT_EQ(page->transferFileName(), "cut.txt");
    {
        std::string body = rawhttp::multipart("slow", { { "slow.txt", "slowly" } });
        std::string request = rawhttp::post("/?action=addBook", "multipart/form-data; boundary=slow", body);
        rawhttp::Socket socket(port());
        std::size_t headerEnd = request.size() - body.size() + body.find("slowly");
        socket.send(request.substr(0, headerEnd));
        socket.send(request.substr(headerEnd, 1));
        socket.send(request.substr(headerEnd + 1, 1));
        // The server gives up after its idle timeout and closes the connection.
        EXPECT_EQ(socket.readAll(), "");
        ASSERT_TRUE(waitForCounts(success, ++fail));
        EXPECT_EQ(page->transferFileName(), "slow.txt");
    }

    // Fifty uploads at once, every fifth one aborting half-way.
    std::vector<std::thread> clients;
    std::uint16_t serverPort = port();
    for (int i = 0; i < 50; ++i) {
        clients.emplace_back([i, serverPort] {
            std::string name = "many-" + std::to_string(i) + ".txt";
            std::string body = rawhttp::multipart("m", { { name, std::string(20000 + i, 'a' + i % 26) } });
            std::string request = rawhttp::post("/?action=addBook", "multipart/form-data; boundary=m", body);
            rawhttp::Socket socket(serverPort);
            if (i % 5 == 4) {
                socket.send(request.substr(0, request.size() - body.size() / 2));
                socket.close();
            } else {
                socket.send(request);
                socket.readAll();
            }
        });
    }
    for (auto& client : clients)
        client.join();
    success += 40;
    fail += 10;
    EXPECT_TRUE(waitForCounts(success, fail));

    // What is left: the complete files, each on the shelf once; nothing else.
    auto files = wifiFiles();
    auto books = shelf();
    for (int i = 0; i < 50; ++i) {
        std::string name = "many-" + std::to_string(i) + ".txt";
        if (i % 5 == 4) {
            EXPECT_EQ(files.count(name), 0u) << name;
            EXPECT_EQ(books.count(name), 0u) << name;
        } else {
            EXPECT_EQ(files[name], std::string(20000 + i, 'a' + i % 26)) << name;
        }
    }
    EXPECT_EQ(files.size(), 42u); // x, y and the forty
    EXPECT_EQ(books.size(), files.size());
    for (const auto& [name, count] : books) {
        EXPECT_EQ(count, 1) << name;
        EXPECT_EQ(files.count(name), 1u) << name;
    }
    EXPECT_TRUE(strayFiles().empty()) << strayFiles().front();
    EXPECT_EQ(fs::exists("/etc/x"), etcHadX);
    EXPECT_EQ(fs::exists("/etc/y"), etcHadY);
    EXPECT_EQ(rawhttp::status(rawhttp::reply(port(), rawhttp::get("/"))), 200);
}

} // namespace
