// Clients that are broken or hostile, against one running server: names that
// try to leave the upload folder, bodies cut off, a client that stalls, and
// many uploads at once. Afterwards the folder holds exactly the complete
// files, the shelf holds each of them once, and the server still answers.
#include "tests/wifitransfer/WifiTransferFixture.h"

#include <functional>
#include <map>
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
        ASSERT_TRUE(testsupport::waitFor([&] { return fs::exists(wifiFolder() / name); }));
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

    // Each row sends something and says what the page counts and which files
    // hold what afterwards; counts are taken against the row's start, so a
    // failing row leaves the others to report on their own.
    struct Row {
        std::string name;
        std::function<void()> send;
        int received = 0;
        int refused = 0;
        std::map<std::string, std::string> files; // name -> content, checked after the row
        const char* reported = nullptr; // the page's last file name, when it matters
    };
    auto uploadOne = [&](const std::string& name) {
        return [this, name] { EXPECT_EQ(rawhttp::status(upload({ { name, "text of " + name } })), 200); };
    };
    std::vector<Row> rows = {
        // Names: what may not be a file is refused; a path keeps only its last part.
        { "..", uploadOne(".."), 0, 1, {}, nullptr },
        { "../x", uploadOne("../x"), 1, 0, { { "x", "text of ../x" } }, nullptr },
        { "a\\b", uploadOne("a\\b"), 0, 1, {}, nullptr },
        { "NUL inside", uploadOne(std::string("a\0b.txt", 7)), 0, 1, {}, nullptr },
        { "tab", uploadOne("tab\there.txt"), 0, 1, {}, nullptr },
        { "hidden", uploadOne(".hidden.txt"), 0, 1, {}, nullptr },
        { "too long", uploadOne(std::string(300, 'n') + ".txt"), 0, 1, {}, nullptr },
        { "/etc/y", uploadOne("/etc/y"), 1, 0, { { "y", "text of /etc/y" } }, nullptr },
        // "/etc/x" becomes "x", which the shelf already holds: a duplicate.
        { "duplicate",
            [&] {
                upload({ { "/etc/x", "again" } });
                ASSERT_TRUE(testsupport::waitFor([&] { return page->alertView() != nullptr; }));
                ASSERT_TRUE(host.tapText(DUVOWifiTransferVCtrl::kDuplicateButton));
            },
            0, 1, { { "x", "text of ../x" } }, nullptr },
        // A body cut off half-way: no partial file.
        { "cut off", [&] { cutOffUpload("cut.txt", 2000); }, 0, 1, {}, "cut.txt" },
        // A client that sends a little and then stalls past the idle timeout.
        { "stalled",
            [&] {
                std::string body = rawhttp::multipart("slow", { { "slow.txt", "slowly" } });
                std::string request
                    = rawhttp::post("/?action=addBook", "multipart/form-data; boundary=slow", body);
                rawhttp::Socket socket(port());
                std::size_t headerEnd = request.size() - body.size() + body.find("slowly");
                socket.send(request.substr(0, headerEnd));
                socket.send(request.substr(headerEnd, 1));
                socket.send(request.substr(headerEnd + 1, 1));
                // The server gives up after its idle timeout and closes the connection.
                EXPECT_EQ(socket.readAll(), "");
            },
            0, 1, {}, "slow.txt" },
        // Fifty uploads at once, every fifth one aborting half-way.
        { "fifty at once",
            [&] {
                std::vector<std::thread> clients;
                std::uint16_t serverPort = port();
                for (int i = 0; i < 50; ++i) {
                    clients.emplace_back([i, serverPort] {
                        std::string name = "many-" + std::to_string(i) + ".txt";
                        std::string body
                            = rawhttp::multipart("m", { { name, std::string(20000 + i, 'a' + i % 26) } });
                        std::string request
                            = rawhttp::post("/?action=addBook", "multipart/form-data; boundary=m", body);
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
            },
            40, 10,
            [] {
                std::map<std::string, std::string> files;
                for (int i = 0; i < 50; ++i)
                    if (i % 5 != 4)
                        files["many-" + std::to_string(i) + ".txt"] = std::string(20000 + i, 'a' + i % 26);
                return files;
            }(),
            nullptr },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int received = page->successNum(), refused = page->failNum();
        row.send();
        EXPECT_TRUE(waitForCounts(received + row.received, refused + row.refused))
            << page->successNum() - received << " received, " << page->failNum() - refused << " refused";
        if (row.reported) {
            EXPECT_EQ(page->transferFileName(), row.reported);
        }
        auto files = wifiFiles();
        for (const auto& [name, content] : row.files) {
            EXPECT_EQ(files.count(name), 1u) << name;
            EXPECT_TRUE(files[name] == content) << name;
        }
    }

    // What is left: the complete files, each on the shelf once; nothing else.
    auto files = wifiFiles();
    auto books = shelf();
    for (int i = 4; i < 50; i += 5) {
        std::string name = "many-" + std::to_string(i) + ".txt";
        EXPECT_EQ(files.count(name), 0u) << name;
        EXPECT_EQ(books.count(name), 0u) << name;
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
