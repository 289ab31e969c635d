/*
 * Feeds parsed JSON replies to DUVOResponse and checks the codes, message and typed data it
 * derives from them. Two tables pair a reply with its expected results, covering text, fractions,
 * missing members and numbers too large for 32 bits. The remaining tests pin down the difference
 * between a null and a missing message, and the user and advertisement models built from the
 * "data" member. Each case makes a fresh response, so no state passes between them.
 */
#include "bookdata/DUVOResponse.h"

#include <gtest/gtest.h>

using foundation::Value;

namespace {

TEST(DUVOResponseTest, repliesMapToStatusCodeAndMessage)
{
    struct Case {
        const char* name;
        Value reply;
        int retCode;
        int errorCode;
        // Without a value the reply has no message at all, which is not the same as a message of
        // JSON null.
        std::optional<Value> desc;
    };
    // The two codes fall back differently. A missing status, or a reply that is no object, gives
    // retCode -1, while a missing code gives errorCode 0. A status that is present but out of
    // range gives 0, not -1. The code 4294967297 is 2^32 + 1 and must read as 0, not wrap round to
    // 1.
    const Case cases[] = {
        { "success", Value::parse(R"({"status":1,"data":{"a":1}})"), 1, 0, std::nullopt },
        { "refused", Value::parse(R"({"status":0,"code":51,"message":"参数为空"})"), 0, 51, "参数为空" },
        { "status as text", Value::parse(R"({"status":"1"})"), 1, 0, std::nullopt },
        { "code as text", Value::parse(R"({"status":0,"code":"10010"})"), 0, 10010, std::nullopt },
        { "missing status", Value::parse(R"({"code":52})"), -1, 52, std::nullopt },
        { "missing code", Value::parse(R"({"status":0,"message":"失败"})"), 0, 0, "失败" },
        { "transport failure", Value(), -1, 0, std::nullopt },
        { "array reply", Value::parse("[1,2]"), -1, 0, std::nullopt },
        // Numbers beyond a 32-bit code are no number (the cast used to be undefined).
        { "code out of range", Value::parse(R"({"status":1,"code":9e18})"), 1, 0, std::nullopt },
        { "status out of range", Value::parse(R"({"status":-1e300,"code":4294967297})"), 0, 0, std::nullopt },
        { "code text out of range", Value::parse(R"({"status":0,"code":"99999999999"})"), 0, 0,
            std::nullopt },
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        DUVOResponse response(item.reply);
        EXPECT_EQ(response.retCode(), item.retCode);
        EXPECT_EQ(response.errorCode(), item.errorCode);
        EXPECT_EQ(response.desc(), item.desc);
        // A refusal shows in the two codes alone; even a null reply leaves error() unset.
        EXPECT_FALSE(response.error());
        EXPECT_EQ(response.objectData() != nullptr, item.reply.is_object());
        EXPECT_EQ(response.arrayData() != nullptr, item.reply.is_array());
    }

    // A download's reply is made empty.
    DUVOResponse download;
    // A response made without a reply starts at 0, unlike one made from a null Value, which gives
    // -1.
    EXPECT_EQ(download.retCode(), 0);
    EXPECT_FALSE(download.objectData());
}

TEST(DUVOResponseTest, onlyAWholeNumberIsANumericCode)
{
    struct Case {
        const char* name;
        const char* reply;
        int retCode;
        int errorCode;
        // Holds a value only if the reply carries a real whole number, so a sent 0 can be told
        // from no code, though errorCode is 0 for both.
        std::optional<std::int32_t> numericErrorCode;
    };
    // The integer codes are lenient: fractions are cut toward zero (55.5 gives 55, -52.7 gives
    // -52), and text is read up to its first character that is no digit, so " 55x" gives 55. The
    // numeric code refuses all of these but accepts 52.0, which is whole.
    const Case cases[] = {
        { "number", R"({"status":0,"code":55})", 0, 55, 55 },
        { "zero", R"({"status":0,"code":0})", 0, 0, 0 },
        { "whole float", R"({"status":1.0,"code":52.0})", 1, 52, 52 },
        { "no code", R"({"status":0,"message":"busy"})", 0, 0, std::nullopt },
        { "text code", R"({"status":0,"code":"busy"})", 0, 0, std::nullopt },
        { "numeric text code", R"({"status":0,"code":"55"})", 0, 55, std::nullopt },
        { "null code", R"({"status":0,"code":null})", 0, 0, std::nullopt },
        // retCode and errorCode are the members' integer values; only the
        // numeric code is strict.
        { "fraction", R"({"status":1.5,"code":55.5})", 1, 55, std::nullopt },
        { "fraction below 2", R"({"status":1.9,"code":-52.7})", 1, -52, std::nullopt },
        { "boolean status", R"({"status":true,"code":false})", 1, 0, std::nullopt },
        { "text with a tail", R"({"status":"1abc","code":" 55x"})", 1, 55, std::nullopt },
        { "large float", R"({"status":1e20,"code":-1e20})", 0, 0, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DUVOResponse response(Value::parse(c.reply));
        EXPECT_EQ(response.retCode(), c.retCode);
        EXPECT_EQ(response.errorCode(), c.errorCode);
        EXPECT_EQ(response.numericErrorCode(), c.numericErrorCode);
    }
    DUVOResponse made;
    EXPECT_FALSE(made.numericErrorCode());
    // A code set by hand counts as numeric, just as one read from a JSON number does.
    made.setErrorCode(54);
    EXPECT_EQ(made.numericErrorCode(), 54);
}

TEST(DUVOResponseTest, aNullMessageStaysANullDescNotAMissingOne)
{
    DUVOResponse nullMessage(Value::parse(R"({"status":0,"message":null})"));
    // The assertion has to come first, since the next line dereferences the optional.
    ASSERT_TRUE(nullMessage.desc());
    EXPECT_TRUE(nullMessage.desc()->is_null());
    EXPECT_FALSE(DUVOResponse(Value::parse(R"({"status":0})")).desc());
}

TEST(DUVOResponseTest, userAndAdvertisementComeFromTheDataMember)
{
    DUVOResponse registered(
        Value::parse(R"({"status":1,"data":{"passid":42,"token":"t","is_auto_register":1}})"));
    EXPECT_EQ(registered.user().passid, 42);
    EXPECT_EQ(registered.user().token, "t");

    DUVOResponse splash(Value::parse(R"({"status":1,"data":{"online":1,"showtime":3,"link":"http://a/b"}})"));
    EXPECT_EQ(splash.adModel().showtime, 3);
    EXPECT_EQ(splash.adModel().link, "http://a/b");

    // An array has no "data" member, so the user equals one built from a null Value.
    DUVOResponse notADictionary(Value::parse(R"(["x"])"));
    EXPECT_EQ(notADictionary.user(), User::initWithData(Value()));
}

} // namespace
