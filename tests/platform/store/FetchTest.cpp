/*
 * These tests check what a fetch request returns or refuses, over five fixed Item rows that are
 * set up before each test. Predicates, sorting, limits, counts, grouped sums and plain value rows
 * are all compared with results worked out from those rows. Requests that are malformed or name
 * something unknown must fail without touching the table.
 */
#include "tests/platform/store/StoreFixture.h"

using namespace storetest;
using foundation::Value;
using store::FetchRequest;
using store::Predicate;

namespace {

class FetchTest : public StoreTest {
protected:
    void SetUp() override
    {
        // The base SetUp builds the contexts that insertItems saves through, so it has to run
        // first.
        StoreTest::SetUp();
        insertItems({ { "a", 1, 1.5 }, { "b", 2, 2.5 }, { "c", 2, 0.5 }, { "o'k", 3, 4.0 } });
        // One row without a name.
        auto child = store::Context::make(store::ConcurrencyType::PrivateQueue, m_main);
        // This fifth row has rank 9 and neither name nor score, and it shows up as "<nil>" in the
        // lists of names.
        child->performBlockAndWait([&] {
            child->insertObject("Item")->setValue("rank", 9);
            EXPECT_TRUE(child->save());
        });
    }

    // Sorting by rank gives the expected lists a fixed order. b and c share rank 2 and are
    // expected in the order of their insertion.
    std::vector<std::string> matching(const char* format, std::vector<Value> arguments)
    {
        auto request = FetchRequest("Item");
        request.predicate = Predicate::format(format, std::move(arguments));
        request.sortDescriptor = store::SortDescriptor { "rank", true };
        return names(m_main->fetch(request));
    }
};

using Names = std::vector<std::string>;

TEST_F(FetchTest, predicatesSelectTheRowsTheySay)
{
    struct Case {
        const char* format;
        std::vector<Value> arguments;
        Names expected;
    };
    // For example, "score > 1 && score <= 2.5" takes a with 1.5 and b with 2.5, but neither c with
    // 0.5 nor the row without a score. An empty list after IN matches nothing and is no error.
    const std::vector<Case> cases = {
        { "name = %@", { "b" }, { "b" } },
        { "name == %@ and rank = 2", { "b" }, { "b" } },
        { "name = %@ AND rank = 1", { "b" }, {} },
        { "(name = %@) or (rank = %@) ", { "a", 3 }, { "a", "o'k" } },
        { "name IN %@", { Value::array({ "a", "c", "zzz" }) }, { "a", "c" } },
        { " name IN  %@", { Value::array() }, {} },
        { "name = %@", { nullptr }, { "<nil>" } },
        { "name != nil and rank >= 2", {}, { "b", "c", "o'k" } },
        { "name != %@ and rank < 9", { "a" }, { "b", "c", "o'k" } },
        { "rank = %@", { "2" }, { "b", "c" } }, // text compared with a number column
        { "name = %@", { 1 }, {} },
        { "score > 1 && score <= 2.5", {}, { "a", "b" } },
        { "NOT (rank = 2)", {}, { "a", "o'k", "<nil>" } },
        { "name = 'o\\'k'", {}, { "o'k" } },
        { "name = %@", { "o'k" }, { "o'k" } },
        // Values are bound, never spliced into the SQL text.
        { "name = %@", { "a' OR '1'='1" }, {} },
        { "name IN %@", { Value::array({ "x\") OR 1=1 --" }) }, {} },
        { "name = %@", { "%" }, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(matching(c.format, c.arguments), c.expected) << c.format;
}

TEST_F(FetchTest, badPredicatesAndUnknownNamesFailTheFetch)
{
    struct Case {
        const char* entity;
        const char* format;
        std::vector<Value> arguments;
    };
    // The cases are an unknown attribute, too few and too many arguments, a comparison without a
    // right side, text after the end, IN without a list and an unknown entity.
    const std::vector<Case> cases = {
        { "Item", "nosuch = %@", { "a" } },
        { "Item", "name = %@", {} },
        { "Item", "name = %@", { "a", "b" } },
        { "Item", "name = ", {} },
        { "Item", "name = %@; DROP TABLE Item", { "a" } },
        { "Item", "name IN %@", { "a" } },
        { "Nothing", "name = %@", { "a" } },
    };
    for (const auto& c : cases) {
        auto request = FetchRequest(c.entity);
        // Building a bad predicate does not fail by itself; the error comes out when the request
        // is run.
        request.predicate = Predicate::format(c.format, c.arguments);
        store::Error error;
        EXPECT_FALSE(m_main->fetch(request, &error)) << c.format;
        EXPECT_FALSE(m_main->count(request)) << c.format;
        EXPECT_FALSE(error.description.empty()) << c.format;
    }
    auto sorted = FetchRequest("Item");
    sorted.sortDescriptor = store::SortDescriptor { "name; DROP TABLE Item", true };
    EXPECT_FALSE(m_main->fetch(sorted));
    // All five rows are still there, so none of the refused texts ran as SQL.
    EXPECT_EQ(m_coordinator->count(FetchRequest("Item")), 5u);
}

TEST_F(FetchTest, sortLimitAndCount)
{
    auto request = FetchRequest("Item");
    request.predicate = Predicate::format("name != nil");
    request.sortDescriptor = store::SortDescriptor { "score", false };
    // Highest score first: 4.0, 2.5, 1.5, 0.5. The predicate has dropped the row without a name.
    EXPECT_EQ(names(m_main->fetch(request)), (Names { "o'k", "b", "a", "c" }));
    request.fetchLimit = 2;
    EXPECT_EQ(names(m_main->fetch(request)), (Names { "o'k", "b" }));
    // The count respects the limit too: four rows match, but 2 is the answer. A limit of 0 means
    // no limit.
    EXPECT_EQ(m_main->count(request), 2u);
    request.fetchLimit = 0;
    EXPECT_EQ(m_main->count(request), 4u);
    request.predicate = Predicate::format("rank > 100");
    EXPECT_EQ(m_main->count(request), 0u);
    // No match gives an empty list, unlike a failed fetch, which gives no list.
    EXPECT_EQ(m_main->fetch(request)->size(), 0u);
}

TEST_F(FetchTest, groupedSumsComeAsDictionaries)
{
    auto request = FetchRequest("Item");
    request.resultType = FetchRequest::ResultType::Dictionaries;
    request.propertiesToFetch = { "tag" };
    // The three parts are the key in the result, the function and the attribute it works on.
    request.expressions = { { "total", "sum:", "rank" } };
    request.propertiesToGroupBy = { "tag" };
    request.sortDescriptor = store::SortDescriptor { "tag", true };
    auto rows = m_main->fetchDictionaries(request);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u);
    // No row sets a tag, so all five have the default "none" and form one group: 1 + 2 + 2 + 3 + 9
    // = 17.
    EXPECT_EQ((*rows)[0], (Value { { "tag", "none" }, { "total", 17 } }));

    request.expressions = { { "total", "drop:", "rank" } };
    EXPECT_FALSE(m_main->fetchDictionaries(request));
}

TEST_F(FetchTest, valuesComeAsRowsInTheAskedOrderAndUnknownNamesFail)
{
    auto request = FetchRequest("Item");
    request.predicate = Predicate::format("rank < 9");
    request.sortDescriptor = store::SortDescriptor { "score", false };
    request.fetchLimit = 3;
    // The order differs from the model's and name is asked for twice; each row must follow the
    // request exactly, repeats included.
    request.propertiesToFetch = { "flag", "name", "rank", "score", "name" };
    std::vector<std::vector<Value>> rows;
    ASSERT_TRUE(m_main->fetchValues(request, [&rows](std::vector<Value>& row) { rows.push_back(row); }));
    EXPECT_EQ(rows,
        (std::vector<std::vector<Value>> {
            { 0, "o'k", 3, 4.0, "o'k" }, { 0, "b", 2, 2.5, "b" }, { 0, "a", 1, 1.5, "a" } }));

    // An unknown name and an empty list both fail before the callback has been given a single row.
    for (auto properties : { std::vector<std::string> { "rank", "nothing" }, std::vector<std::string> {} }) {
        request.propertiesToFetch = properties;
        store::Error error;
        EXPECT_FALSE(m_main->fetchValues(
            request, [](std::vector<Value>&) { ADD_FAILURE(); }, &error));
        EXPECT_EQ(error.code, store::Error::invalidRequest);
    }
}

} // namespace
