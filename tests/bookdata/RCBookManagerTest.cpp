/*
 * Checks how RCBookManager turns request parameters into scrambled text and back, and how DUVOJSON
 * reads and writes the JSON beneath it. Parameters are written as UTF-8 JSON, XORed with a
 * repeating key, encoded as Base64 and, for use in a URL, percent-escaped; decoding undoes these
 * steps in reverse. The tests compare each stage with a value worked out separately. Others cover
 * the service settings and the access value derived from the stored token.
 */
#include "bookdata/RCBookManager.h"

#include "account/DUVOApplication.h"
#include "bookdata/BookServiceSettings.h"
#include "bookdata/DUVOJSON.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/PercentEscape.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

using foundation::Value;

namespace {

class RCBookManagerTest : public testsupport::TestHome {
protected:
    void TearDown() override
    {
        // The application object outlives the test, so a user left in it would be seen by the next
        // one.
        DUVOApplication::sharedApplication().setUser(nullptr);
        TestHome::TearDown();
    }
    RCBookManager& manager = RCBookManager::defaultManager();
};

TEST_F(RCBookManagerTest, xorKeyIsMd5HexOfTheKeyText)
{
    EXPECT_EQ(RCBookManager::xorKey(), "5c2fe75252129698cc659353a7734e26");
}

TEST_F(RCBookManagerTest, bookServiceSettingsDefaultToTheShippedValues)
{
    EXPECT_EQ(BookServiceSettings::baseURL(), "http://127.0.0.1:8360/");
    std::string key = foundation::Settings::shared().string(BookServiceSettings::kAccessSigningKey);
    // Just the form is checked here: 32 lowercase hex characters, as an MD5 digest is written.
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(foundation::Settings::environmentName(BookServiceSettings::kBaseURL.key),
        "READER_BOOK_SERVICE_BASE_URL");
}

TEST_F(RCBookManagerTest, emptyDictionaryEncodesToFourBase64Characters)
{
    // The JSON is the two bytes "{}", which scramble to 4E 1E. Base64 turns two bytes into three
    // characters and one "=", and the second form escapes that "=" as %3D.
    EXPECT_EQ(manager.getPostDataNotURLWithParams(Value::object()), "Th4=");
    EXPECT_EQ(manager.getPostDataWithParams(Value::object()), "Th4%3D");
}

// Every byte is XORed with key byte i mod 32 (so bytes past 32 reuse the key
// from its start, and a Chinese character moves the key on by three), and
// decoding gives back the dictionary that was encoded.
TEST_F(RCBookManagerTest, scramblesEveryJsonByteWithTheCyclingKeyAndDecodesBack)
{
    // The 70 letters run through the 32-byte key more than twice. The Chinese texts make sure that
    // the key moves on by bytes and not by characters.
    const Value cases[] = {
        Value::object(),
        Value { { "passid", 123456 }, { "token", nullptr } },
        Value { { "bookid", "1001" }, { "title", "斗破苍穹第一章" }, { "author", "天蚕土豆" },
            { "is_auto_register", 1 } },
        Value { { "k", std::string(70, 'x') }, { "n", -3.5 }, { "list", { 1, "二", nullptr } } },
    };
    const std::string key = RCBookManager::xorKey();
    for (const Value& params : cases) {
        const std::string json = *DUVOJSON::JSONString(params);
        const std::string plain = manager.getPostDataNotURLWithParams(params);
        auto scrambled = foundation::Crypto::base64Decode(plain);
        ASSERT_TRUE(scrambled) << plain;
        // XOR keeps the length, so a difference means that other JSON was encoded. It also keeps
        // the index in the loop below within bounds.
        ASSERT_EQ(scrambled->size(), json.size()) << json;
        for (size_t i = 0; i < json.size(); ++i)
            ASSERT_EQ(static_cast<char>((*scrambled)[i] ^ key[i % 32]), json[i])
                << "byte " << i << " of " << json;
        // Padded Base64 writes four characters for each group of up to three bytes; for the two
        // bytes of "{}" that is 4 x ((2 + 2) / 3) = 4.
        EXPECT_EQ(plain.size(), 4 * ((json.size() + 2) / 3));

        // Decoding starts from the escaped form, so it has to undo the percent escapes before the
        // Base64.
        auto decoded = RCBookManager::decodeData(manager.getPostDataWithParams(params), key);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(DUVOJSON::JSONObject(*decoded), params);
    }
}

TEST_F(RCBookManagerTest, nonAsciiIsWrittenAsUtf8NotEscapes)
{
    EXPECT_EQ(DUVOJSON::JSONString(Value { { "t", "中" } }), "{\"t\":\"中\"}");
}

TEST_F(RCBookManagerTest, escapingChangesOnlyPlusSlashAndEquals)
{
    EXPECT_EQ(foundation::PercentEscape::escape("ab+/c=", foundation::PercentEscape::kQueryValueReserved),
        "ab%2B%2Fc%3D");

    // Sources chosen so their Base64 holds "+", "/" and "=".
    for (std::string src :
        { std::string("\xfb\xff\xfe", 3), std::string("{\"a\":\"~~~~?>\"}"), std::string(40, '\x7f') }) {
        const std::string plain = manager.encodeDataNotURLWithSrc(src, "k");
        std::string expected;
        // Builds the escaped text by hand from the unescaped one, so the check does not depend on
        // the escaping code it tests.
        for (char c : plain) {
            if (c == '+')
                expected += "%2B";
            else if (c == '/')
                expected += "%2F";
            else if (c == '=')
                expected += "%3D";
            else
                expected += c;
        }
        EXPECT_EQ(manager.encodeDataWithSrc(src, "k"), expected);
    }
}

// With no key the result is an empty text, not the source left unscrambled.
TEST_F(RCBookManagerTest, emptyKeyEncodesNothing) { EXPECT_EQ(manager.encodeDataWithSrc("{}", ""), ""); }

TEST_F(RCBookManagerTest, accessIsNilWithoutTokenAndMd5OfTokenAndKeyWithOne)
{
    // Has to run before the token is stored, as only a missing token gives no value.
    EXPECT_EQ(RCBookManager::access(), std::nullopt);

    ASSERT_TRUE(foundation::Keychain::set(DUVOApplication::kFolivoTokenItem, "tok-42"));
    // The token and the signing key are joined directly, token first and with no separator, before
    // hashing.
    EXPECT_EQ(RCBookManager::access(), foundation::Crypto::md5Hex("tok-427d3f0a9c41e8b25f6c0d93a7e1b4f852"));
}

TEST_F(RCBookManagerTest, defaultManagerIsOneInstance)
{
    EXPECT_EQ(&RCBookManager::defaultManager(), &manager);
}

TEST(DUVOJSONTest, onlyJsonObjectsAndArraysParse)
{
    struct Case {
        const char* text;
        bool parses;
    } cases[] = {
        { "{\"a\":[1,2]}", true },
        { "[1,\"x\"]", true },
        { "", false },
        { "not json", false },
        { "{\"a\":", false },
        { "1", false },
        { "\"text\"", false },
        { "null", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DUVOJSON::JSONObject(c.text).has_value(), c.parses) << c.text;
}

TEST(DUVOJSONTest, valuesThatAreNotContainersOrNotUtf8AreNotWritten)
{
    EXPECT_EQ(DUVOJSON::JSONString(Value(3)), std::nullopt);
    // Bytes that are not UTF-8 make the whole dictionary fail to be written. The encoder passes
    // this on as an empty text, so a caller has to check for that before sending.
    EXPECT_EQ(DUVOJSON::JSONString(Value { { "bad", std::string("\xff\xfe") } }), std::nullopt);
    EXPECT_EQ(
        RCBookManager::defaultManager().getPostDataWithParams(Value { { "bad", std::string("\xff") } }), "");
}

} // namespace
