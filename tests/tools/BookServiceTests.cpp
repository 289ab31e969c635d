#include "tools/bookservice/BookService.h"

#include "bookdata/RCBookManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/FormEncoding.h"
#include "platform/net/HttpClient.h"
#include "tests/tools/BookServiceHttpTest.h"

#include <gtest/gtest.h>

#include <fstream>

using foundation::Value;

namespace {

class BookServiceTest : public BookServiceHttpTest { };

TEST_F(BookServiceTest, answersFromTheDataFolderAndNeverOutsideIt)
{
    struct Case {
        const char* name;
        std::string target;
        int status;
        std::string expected; // a text the body holds
    };
    // The order counts: the checks after the loop pick the catalogue request as seen[1] and the
    // canned reply as seen[3]. An unknown book and ids that hold "../" are answered 200 with
    // status 0 in the body, while a missing package is a plain 404.
    const Case cases[] = {
        { "shelf", "app/index.php?c=bookShelf&a=sync&param=" + param(Value::object()), 200, "山海行记" },
        { "novel catalogue", "app/index.php?c=book&a=getChapter&param=" + param({ { "book_id", "10001" } }),
            200, "第三章 潮汐" },
        { "printed chapter",
            "app/index.php?c=tushu&a=content&param="
                + param({ { "id", "20001" }, { "chapterId", "2000102" } }),
            200, "梧桐" },
        { "canned reply", "app/index.php?c=login&a=autoRegister", 200, "900001" },
        { "unknown book", "app/index.php?c=book&a=getInfo&param=" + param({ { "book_id", "99" } }), 200,
            "\"status\":0" },
        { "id climbing out",
            "app/index.php?c=book&a=getInfo&param=" + param({ { "book_id", "../printed/20001" } }), 200,
            "\"status\":0" },
        { "chapter id climbing out",
            "app/index.php?c=book&a=getChapterContent&param="
                + param({ { "book_id", "10001" }, { "chapter_id", "../../../files/readme" } }),
            200, "\"status\":0" },
        { "file", "files/readme.txt", 200, "sample file" },
        { "package", "app/index.php?c=book&a=getChapterPackage&param=" + param({ { "book_id", "10001" } }),
            200, "10001_info.json" },
        { "missing package", "app/index.php?c=tushu&a=package&param=" + param({ { "id", "99" } }), 404,
            "not found" },
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        auto response = get(item.target);
        EXPECT_EQ(response.statusCode, item.status);
        EXPECT_NE(response.body.find(item.expected), std::string::npos) << response.body;
    }
    // get() waits for each reply before the next request goes out, so the record follows the order
    // of the cases. The refused ids and the plain file count too: ten cases, ten entries. A wrong
    // count must stop the test, as the indexes below rely on it.
    auto seen = service().requests();
    ASSERT_EQ(seen.size(), std::size(cases));
    EXPECT_EQ(seen[1].param.dump(), R"({"book_id":"10001"})");
    // The login request carries no param at all, which the record keeps apart from one that can't
    // be read.
    EXPECT_FALSE(seen[3].hasParam);
}

TEST_F(BookServiceTest, anUnreadableParamIsRecordedAsNull)
{
    get("app/index.php?c=book&a=getInfo&param=not-base64!");
    // "!" belongs to no base64 alphabet, so decoding fails; hasParam stays true and the value is
    // null.
    auto seen = service().requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].hasParam);
    EXPECT_TRUE(seen[0].param.is_null());
}

// The update and splash replies were read relative to the working directory.
TEST_F(BookServiceTest, appRepliesAreReadFromTheDataFolderNotTheWorkingDirectory)
{
    // Declared before the service that reads it, so the folder outlives the service.
    testsupport::TempDir data;
    std::filesystem::create_directories(data.path() / "app");
    std::ofstream(data.path() / "app" / "screen.json") << R"({"status":1,"data":{"img":"from-folder.jpg"}})";
    std::ofstream(data.path() / "app" / "update.json") << R"({"updatetype":"update","version":"9.9"})";
    bookservice::BookService other(data.path());
    ASSERT_NE(other.start(), 0);
    net::HttpRequest screen;
    screen.url = other.baseUrl() + "app/index.php?c=version&a=screen";
    net::HttpRequest update;
    update.url = other.baseUrl() + "ios.php";
    update.method = "POST";
    update.body = "type=update&sign=x&version=1.0";
    update.setHeader("Content-Type", "application/x-www-form-urlencoded");
    // The callbacks share these slots, so a reply that comes after the wait has given up still has
    // somewhere to write.
    auto bodies = std::make_shared<std::string>();
    auto answered = std::make_shared<int>(0);
    // Both requests are under way at once and may be answered in either order, so the bodies are
    // joined and the replies counted.
    for (auto* request : { &screen, &update })
        m_client.start(*request, [bodies, answered](net::HttpResponse response) {
            *bodies += response.body;
            ++*answered;
        });
    ASSERT_TRUE(waitFor([answered] { return *answered == 2; }));
    const std::string both = *bodies;
    EXPECT_NE(both.find("from-folder.jpg"), std::string::npos) << both;
    EXPECT_NE(both.find("9.9"), std::string::npos) << both;
    other.stop();
}

} // namespace
