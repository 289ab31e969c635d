// The stand-in's recharge records over real HTTP: a user's own recharges of
// the year, newest first, and nobody else's.
#include "tests/tools/BookServiceHttpTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using foundation::Value;

namespace {

class RecordRoutesTest : public BookServiceHttpTest {
protected:
    // User 7 recharged three times, in the order the service credited them;
    // user 8 never did.
    std::filesystem::path serviceStateFile() override
    {
        auto recharge = [](const char* id, const char* time) {
            return Value { { "id", id }, { "time", time }, { "title", "600阅读币" }, { "price", "6元" },
                { "way", "应用内支付" } };
        };
        const Value state { { "users",
            { { "7",
                { { "currency", 100 },
                    { "recharged",
                        { recharge("t1", "2015-01-05 10:00"), recharge("t2", "2015-03-09 08:00"),
                            recharge("t3", "2016-07-01 21:30") } } } } } } };
        const auto file = home() / "state.json";
        std::ofstream(file) << state.dump();
        return file;
    }

    // The ids of the record rows of the user's page of that year, top down.
    std::vector<std::string> rows(int passid, const std::string& year)
    {
        const std::string page = get("app/index.php?c=user&a=payment&y=" + year
            + "&param=" + param(Value { { "passid", passid }, { "is_auto_register", 0 } }))
                                     .body;
        EXPECT_NE(page.find(year + "年"), std::string::npos) << page;
        std::vector<std::string> ids;
        const std::string mark = "id=\"record-";
        for (auto at = page.find(mark); at != std::string::npos; at = page.find(mark, at + 1)) {
            const auto start = at + mark.size();
            ids.push_back(page.substr(start, page.find('"', start) - start));
        }
        return ids;
    }
};

TEST_F(RecordRoutesTest, rechargeRecordsAreTheUsersOwnNewestFirst)
{
    using Ids = std::vector<std::string>;
    const struct {
        int passid;
        const char* year;
        Ids ids;
    } cases[] = {
        { 7, "2015", { "t2", "t1" } },
        { 7, "2016", { "t3" } },
        { 7, "2014", {} },
        { 7, "2026", {} },
        { 8, "2015", {} },
        { 8, "2026", {} },
        { 0, "2015", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.passid) + " " + c.year);
        EXPECT_EQ(rows(c.passid, c.year), c.ids);
    }
}

} // namespace
