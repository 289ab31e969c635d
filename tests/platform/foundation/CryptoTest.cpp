/*
 * Checks digests, Base64, triple DES in CBC mode and HMAC against fixed expected outputs, and by a
 * round trip where the operation can be undone. Malformed Base64, and cipher input of a wrong
 * length, must give nullopt instead of partial data.
 */
#include "platform/foundation/Crypto.h"

#include <gtest/gtest.h>

using foundation::Crypto;

TEST(CryptoTest, digestsMatchKnownVectors)
{
    EXPECT_EQ(Crypto::md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Crypto::md5Hex("{K4M72Q83-WXZT-5j61-RVNP-47H26F93C58B}"), "5c2fe75252129698cc659353a7734e26");
    EXPECT_EQ(Crypto::md5Hex("中"), "aed1dfbc31703955e64806b799b67645");
    EXPECT_EQ(Crypto::sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Crypto::sha1("abc").size(), 20u);
}

TEST(CryptoTest, base64RoundTripsAnyBytes)
{
    struct Case {
        std::string bytes;
        // A '?' marks a row whose encoding is not compared, only checked for line breaks and
        // decoded again. It is not in the Base64 alphabet, so no real expectation can hold one.
        std::string text;
    } cases[] = {
        { "", "" }, { "f", "Zg==" }, { "fo", "Zm8=" }, { "foo", "Zm9v" },
        { std::string("\0\xff\xfe", 3), "AP/+" },
        { std::string(100, 'a'), std::string(132, '?') }, // long input: no line breaks
    };
    for (const auto& c : cases) {
        std::string encoded = Crypto::base64Encode(c.bytes);
        if (c.text.find('?') == std::string::npos) {
            EXPECT_EQ(encoded, c.text);
        }
        EXPECT_EQ(encoded.find('\n'), std::string::npos);
        EXPECT_EQ(Crypto::base64Decode(encoded), c.bytes);
    }
}

TEST(CryptoTest, malformedBase64DecodesToNothing)
{
    // These cover wrong padding, data after the padding, characters outside the alphabet, and
    // padding at the front.
    for (const char* text : { "Zg=", "Zg==Zg==", "Z===", "Zm9v!A==", "Zm 9", "=Zm9" })
        EXPECT_EQ(Crypto::base64Decode(text), std::nullopt) << text;
}

TEST(CryptoTest, tripleDesCbcMatchesOpenSslAndRefusesWhatItCannotCheck)
{
    // Triple DES takes a 24-byte key and an 8-byte IV here; the 16-byte key and 7-byte IV below
    // are refused.
    const std::string key = "0123456789abcdefghijklmn";
    const std::string iv = "12345678";
    auto cipher = Crypto::tripleDesCbcEncrypt("The quick brown fox", key, iv);
    ASSERT_TRUE(cipher);
    // The 19 bytes of text are padded to 24, three blocks of 8, which makes 32 Base64 characters.
    EXPECT_EQ(Crypto::base64Encode(*cipher), "jdDCucxLBU476aFTNG+Or2LcKDI6oP/9"); // openssl enc -des-ede3-cbc
    EXPECT_EQ(Crypto::tripleDesCbcDecrypt(*cipher, key, iv), "The quick brown fox");
    EXPECT_EQ(Crypto::tripleDesCbcEncrypt("x", key.substr(0, 16), iv), std::nullopt);
    EXPECT_EQ(Crypto::tripleDesCbcDecrypt(*cipher, key, iv.substr(0, 7)), std::nullopt);
    EXPECT_EQ(Crypto::tripleDesCbcDecrypt(cipher->substr(0, 20), key, iv), std::nullopt); // not whole blocks
    std::string wrongKey = key;
    // DES ignores the lowest bit of each key byte, so the change must touch another one: '0' is
    // 0x30 and 'X' is 0x58.
    wrongKey[0] = 'X';
    // A wrong key almost always leaves padding that does not check out.
    EXPECT_NE(Crypto::tripleDesCbcDecrypt(*cipher, wrongKey, iv), "The quick brown fox");
}

TEST(CryptoTest, hmacSha256MatchesTheStandardVectorAndComparesWhole)
{
    // RFC 4231, test case 2.
    EXPECT_EQ(Crypto::hmacSha256Hex("Jefe", "what do ya want for nothing?"),
        "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_TRUE(Crypto::equalInConstantTime("abc", "abc"));
    EXPECT_FALSE(Crypto::equalInConstantTime("abc", "abd"));
    EXPECT_FALSE(Crypto::equalInConstantTime("abc", "ab"));
}
