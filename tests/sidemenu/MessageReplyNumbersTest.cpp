/*
 * Parses JSON replies into MessageResponseVo and checks that a count which is fractional or too
 * large reads as 0, and that such a status is no success.
 */
#include "sidemenu/MessagesModel.h"

#include <gtest/gtest.h>

using foundation::Value;

namespace {

TEST(MessageReplyNumbersTest, countsOutOfRangeOrWithAFractionReadAsNone)
{
    struct Case {
        const char* name;
        const char* reply;
        // A status of 1.0 counts as 1, but 1.5 must not be cut down to it.
        bool success;
        // The expected totalCount is the reply's "pageSize".
        std::int32_t totalCount, totalPage;
    };
    // 4294967297 is 2^32 + 1, so plain narrowing to 32 bits would give 1, not 0.
    const Case cases[] = {
        { "whole numbers", R"({"status":1.0,"data":{"pageSize":20,"totalPage":"3"}})", true, 20, 3 },
        { "large floats", R"({"status":1,"data":{"pageSize":1e20,"totalPage":-1e20}})", true, 0, 0 },
        { "beyond 32 bits",
            R"({"status":1,"data":{"pageSize":4294967297,"totalPage":"99999999999999999999"}})", true, 0, 0 },
        { "fractions", R"({"status":1,"data":{"pageSize":20.5,"totalPage":3.5}})", true, 0, 0 },
        { "large float status", R"({"status":1e20})", false, 0, 0 },
        { "fractional status", R"({"status":1.5})", false, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MessageResponseVo vo = MessageResponseVo::initWithDic(Value::parse(c.reply));
        EXPECT_EQ(vo.isSuccess, c.success);
        EXPECT_EQ(vo.totalCount, c.totalCount);
        EXPECT_EQ(vo.totalPage, c.totalPage);
    }
}

} // namespace
