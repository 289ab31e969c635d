#include "tools/bookservice/BookService.h"

#include "bookdata/RCBookManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/FormEncoding.h"
#include "platform/net/HttpClient.h"
#include "tests/tools/BookServiceHttpTest.h"

#include <gtest/gtest.h>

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
    auto seen = service().requests();
    ASSERT_EQ(seen.size(), std::size(cases));
    EXPECT_EQ(seen[1].param.dump(), R"({"book_id":"10001"})");
    EXPECT_FALSE(seen[3].hasParam);
}

TEST_F(BookServiceTest, anUnreadableParamIsRecordedAsNull)
{
    get("app/index.php?c=book&a=getInfo&param=not-base64!");
    auto seen = service().requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].hasParam);
    EXPECT_TRUE(seen[0].param.is_null());
}

} // namespace
