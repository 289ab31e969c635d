/*
 * Checks the bundled sample books through the service's HTTP routes and, for the chapter texts, in
 * the files themselves. The fixture sends its calls as one fixed user, and each test follows ids
 * from a listing to catalogues, chapters and packages, so the routes have to agree with one
 * another. Paid chapters are followed from refusal through purchase to the package and the buy
 * records. Chapter texts are gathered in one set, first from the service and then from disk, to
 * find duplicates.
 */
#include "tools/bookservice/BookService.h"

#include "bookdata/RCBookManager.h"
#include "platform/net/FormEncoding.h"
#include "platform/net/HttpClient.h"
#include "tests/tools/BookServiceHttpTest.h"

#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>
#include <set>

using foundation::Value;

namespace {

// The sample data as a new user of the run command meets it: what the shelf
// sync and the store pages list, and what those books give away or sell.
class SampleDataTest : public BookServiceHttpTest {
protected:
    static constexpr const char* kPassId = "424242"; // a user the service has not seen

    // The route is a ready piece of query such as "c=book&a=getInfo". The params are taken by
    // value, so adding the pass id leaves the caller's object as it was.
    Value call(const std::string& route, Value params)
    {
        params["passid"] = kPassId;
        auto response = get("app/index.php?" + route + "&param=" + param(params));
        return Value::parse(response.body, nullptr, false);
    }
    // Returns the zip's raw bytes, in which callers search for entry names. A status other than
    // 200 gives an empty string, where no name is found.
    std::string package(const std::string& route, Value params)
    {
        params["passid"] = kPassId;
        auto response = get("app/index.php?" + route + "&param=" + param(params));
        return response.statusCode == 200 ? response.body : std::string();
    }
    // Ids may arrive as JSON strings or as numbers; both 30001 and "30001" become the text 30001,
    // ready to compare or send back.
    static std::string id(const Value& value)
    {
        return value.is_string() ? value.get<std::string>() : std::to_string(value.get<long long>());
    }
};

TEST_F(SampleDataTest, thePaidBooksAreListedByTheShelfSyncAndTheStorePages)
{
    // The sync answers with the shelf in groups; the tests here read "yc" and "ts", whose books
    // are served by different routes.
    Value shelf = call("c=bookShelf&a=sync", Value::object());
    auto ids = [&](const char* kind) {
        std::vector<std::string> found;
        for (const auto& book : shelf["data"][kind])
            found.push_back(id(book["id"]));
        return found;
    };
    EXPECT_THAT(ids("yc"), testing::Contains("30001"));
    EXPECT_THAT(ids("ts"), testing::Contains("40001"));

    // The home page has to link to the detail path that is then fetched, so the book can be
    // reached from the store and not only by its id.
    const std::string home = get("app/index.php?c=preference&a=index&param=").body;
    EXPECT_NE(home.find("盐田与远帆"), std::string::npos);
    EXPECT_NE(home.find("/c/detail/id/30001"), std::string::npos);
    const std::string detail = get("app/index.php/c/detail/id/30001").body;
    EXPECT_NE(detail.find("第四章 夜航"), std::string::npos);
}

TEST_F(SampleDataTest, aPaidChapterOfAListedBookWasGivenAwayInItsPackage)
{
    Value shelf = call("c=bookShelf&a=sync", Value::object());
    // Counts what the loop really checked, since a catalogue without paid chapters would otherwise
    // pass.
    int paidChapters = 0;
    for (const auto& book : shelf["data"]["yc"]) {
        const std::string bookId = id(book["id"]);
        Value catalogue = call("c=book&a=getChapter", { { "book_id", bookId } });
        const std::string zip = package("c=book&a=getChapterPackage", { { "book_id", bookId } });
        for (const auto& chapter : catalogue["data"]) {
            if (chapter.value("is_vip", 0) != 1)
                continue;
            ++paidChapters;
            const std::string chapterId = id(chapter["id"]);
            SCOPED_TRACE(bookId + "/" + chapterId);
            // With is_buy "0" the service makes an offer and sells nothing: the content is empty
            // and a price is named. The fallbacks below are chosen to fail, so a missing content
            // reads as "?" and a missing price as empty.
            Value offer = call("c=book&a=getChapterContent",
                { { "book_id", bookId }, { "chapter_id", chapterId }, { "is_buy", "0" } });
            EXPECT_EQ(offer.value("content", "?"), "");
            EXPECT_NE(offer.value("price", ""), "");
            // Names of entries stand in the zip as they are.
            EXPECT_EQ(zip.find(chapterId + ".txt"), std::string::npos);
        }
    }
    EXPECT_GT(paidChapters, 0);
    // Books of this group go through c=tushu, with "id" and "chapterId" as parameter names, and a
    // paid chapter is refused by status 10010 instead of an offer.
    for (const auto& book : shelf["data"]["ts"]) {
        const std::string bookId = id(book["id"]);
        Value catalogue = call("c=tushu&a=chapter", { { "id", bookId } });
        const std::string zip = package("c=tushu&a=package", { { "id", bookId } });
        for (const auto& chapter : catalogue["data"]) {
            if (chapter.value("is_vip", 0) != 1)
                continue;
            const std::string chapterId = id(chapter["id"]);
            SCOPED_TRACE(bookId + "/" + chapterId);
            Value refusal = call("c=tushu&a=content", { { "id", bookId }, { "chapterId", chapterId } });
            EXPECT_EQ(refusal.value("status", 0), 10010);
            EXPECT_EQ(zip.find(chapterId + ".txt"), std::string::npos);
        }
    }
}

TEST_F(SampleDataTest, aNewUserBuysAPaidChapterWithTheStartingCoins)
{
    // Asked without is_buy, this only reads the balance and the price. It has to come before the
    // purchase, which is checked against both: 100 coins and a price of 30 must leave 70.
    Value before
        = call("c=book&a=getChapterContent", { { "book_id", "30001" }, { "chapter_id", "3000104" } });
    const long long coins = before.value("currency", 0LL);
    const long long price = std::stoll(before.value("price", "0"));
    // Stops here if the starting coins cannot pay, as the purchase below would then fail for that
    // reason.
    ASSERT_GE(coins, price);
    Value bought = call("c=book&a=getChapterContent",
        { { "book_id", "30001" }, { "chapter_id", "3000104" }, { "is_buy", "1" } });
    EXPECT_NE(bought.value("content", ""), "");
    EXPECT_EQ(bought.value("currency", 0LL), coins - price);
    // Once bought, the book's package carries it.
    EXPECT_NE(package("c=book&a=getChapterPackage", { { "book_id", "30001" } }).find("3000104.txt"),
        std::string::npos);
}

} // namespace

// The reader joins a chapter's lines and splits it where a paragraph's tag
// closes, so a sample chapter in plain lines would read as one run of text.
TEST(SampleChapterFiles, holdTheirParagraphsInTagsAndNotTheirTitle)
{
    // Guards against a moved or empty data folder, where the loop would check nothing.
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             testsupport::sourceDir() / "tools" / "bookservice" / "data")) {
        // Only entries directly inside a folder named chapters count; covers, catalogues and the
        // folders themselves are passed over.
        if (entry.path().parent_path().filename() != "chapters")
            continue;
        ++files;
        SCOPED_TRACE(entry.path().string());
        // Binary mode keeps line ends as they are on disk, on every platform.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(text.starts_with("<p>")) << text.substr(0, 60);
        EXPECT_EQ(text.find('\n'), std::string::npos);
    }
    EXPECT_GT(files, 0);
}

namespace {

// The buy records list what this user bought, and only that.
TEST_F(SampleDataTest, theBuyRecordsListTheUsersOwnPurchases)
{
    // Takes the pass id as an argument, unlike call, so that the same page can be read for two
    // users.
    const auto records = [&](const char* passid) {
        return get("app/index.php?c=user&a=record&param=" + param(Value { { "passid", passid } })).body;
    };
    // Read before buying, to show that the record found later comes from this purchase.
    EXPECT_EQ(records(kPassId).find("第四章 夜航"), std::string::npos);
    Value bought = call("c=book&a=getChapterContent",
        { { "book_id", "30001" }, { "chapter_id", "3000104" }, { "is_buy", "1" } });
    ASSERT_NE(bought.value("content", ""), "");
    const std::string mine = records(kPassId);
    EXPECT_NE(mine.find("第四章 夜航"), std::string::npos) << mine;
    EXPECT_NE(mine.find("盐田与远帆"), std::string::npos);
    // A second pass id that bought nothing: its page must not show the first user's purchase.
    EXPECT_EQ(records("434343").find("第四章 夜航"), std::string::npos);
}

// Every book of the VIP free list has a page and chapters to read, and no two
// sample chapters anywhere share a text.
TEST_F(SampleDataTest, everyVipFreeBookOpensAndEveryChapterHasItsOwnText)
{
    // Shared by both halves of the test: the texts served over HTTP go in first, then those of the
    // files.
    std::set<std::string> texts;
    int books = 0;
    // The number of pages is known only from the answers, so the loop ends once page reaches
    // pageCount. A missing pageCount counts as 0 and ends it after the first page.
    for (int page = 1;; ++page) {
        Value list = Value::parse(get("app/index.php?c=vip&a=freebook&p=" + std::to_string(page)
                                      + "&param=" + param(Value::object()))
                                      .body,
            nullptr, false);
        for (const auto& book : list["data"]) {
            const std::string bookId = id(book["id"]);
            SCOPED_TRACE(bookId);
            ++books;
            const std::string detail = get("app/index.php/c/detail/id/" + bookId).body;
            // The detail page can answer with a "book is gone" text, so finding that text absent
            // is checked apart from the title.
            EXPECT_EQ(detail.find("这本书不见了"), std::string::npos);
            EXPECT_NE(detail.find(book.value("title", "?")), std::string::npos);
            Value info = call("c=book&a=getInfo", { { "book_id", bookId } });
            EXPECT_EQ(info["data"].value("title", ""), book.value("title", "?"));
            Value catalogue = call("c=book&a=getChapter", { { "book_id", bookId } });
            ASSERT_FALSE(catalogue["data"].empty()) << catalogue.dump();
            for (const auto& chapter : catalogue["data"]) {
                Value text = call("c=book&a=getChapterContent",
                    { { "book_id", bookId }, { "chapter_id", id(chapter["id"]) }, { "is_buy", "0" } });
                // Content arrives although is_buy is "0", so each chapter of these books has to be
                // free.
                EXPECT_FALSE(text.value("content", "").empty()) << text.dump();
                // insert reports false when the same text is already in the set, whichever book it
                // came from.
                EXPECT_TRUE(texts.insert(text.value("content", "")).second) << "a text of its own";
            }
        }
        if (page >= list.value("pageCount", 0))
            break;
    }
    EXPECT_EQ(books, 14);
    for (const auto& file : std::filesystem::recursive_directory_iterator(sampleData())) {
        if (file.path().extension() != ".txt" || file.path().parent_path().filename() != "chapters")
            continue;
        std::ifstream in(file.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Files under /vip/ may repeat, because the loop above already put the served texts of
        // those books in the set. Any other file must bring a text not seen before. The insert
        // comes first in the condition, so it runs for each file.
        EXPECT_TRUE(texts.insert(text).second || file.path().string().find("/vip/") != std::string::npos)
            << file.path();
    }
}

} // namespace
