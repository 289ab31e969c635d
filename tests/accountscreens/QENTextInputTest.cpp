/*
 * Checks the text helpers behind the account forms with fixed inputs and expected answers: blank
 * tests and trimming, pattern checks, link detection and password scoring. The helpers are static
 * and the tests keep no state between them, so they need no fixture and can run in any order.
 * Missing text or a missing pattern is passed as std::nullopt and has to give a plain false or 0.
 */
#include "accountscreens/QENTextInput.h"

#include <gtest/gtest.h>

namespace {

using PatternTest = bool (*)(std::string_view);

// Spaces and tabs count as blank, but a newline does not. Trimming takes both from the ends and
// keeps the space between words, while spaceCharacterExist looks for a space only and ignores a
// tab.
TEST(QENTextInputTest, spacesAndEmptiness)
{
    EXPECT_TRUE(QENTextInput::isEmptyText("  \t"));
    EXPECT_FALSE(QENTextInput::isEmptyText("\n"));
    EXPECT_TRUE(QENTextInput::isEmptyText(""));
    EXPECT_EQ(QENTextInput::deleteAllSpace("  two words\t "), "two words");
    EXPECT_TRUE(QENTextInput::spaceCharacterExist("a b"));
    EXPECT_FALSE(QENTextInput::spaceCharacterExist("a\tb"));
    // Compares two widths instead of fixing a number, so the test does not depend on the metrics
    // of the installed font.
    EXPECT_GT(QENTextInput::widthOfStringByfont("手机号", 16), QENTextInput::widthOfStringByfont("手机", 16));
}

// Whole-text matches: leading or trailing characters fail every pattern.
TEST(QENTextInputTest, patternsMatchTheWholeText)
{
    // Most patterns get one text that passes and a near miss, such as 13 digits against 12 for a
    // barcode. The name is there for the failure message, as a function pointer prints nothing
    // useful.
    struct Case {
        const char* name;
        PatternTest test;
        const char* text;
        bool expected;
    } cases[] = {
        { "mobile", QENTextInput::isValidateMobile, "12345678901", true },
        { "mobile", QENTextInput::isValidateMobile, "+8613800138000", false },
        { "mobile", QENTextInput::isValidateMobile, "1380013800", false },
        { "email", QENTextInput::isValidateEmail, "reader@example.cn", true },
        { "email", QENTextInput::isValidateEmail, "reader@example", false },
        { "chinese word", QENTextInput::isChineseWord, "书", true },
        { "chinese word", QENTextInput::isChineseWord, "书架", false },
        { "html", QENTextInput::isHTMLLabel, "<b>x</b>", true },
        { "html", QENTextInput::isHTMLLabel, "<b>x</i>", false },
        { "barcode", QENTextInput::isBarCode, "9787020002207", true },
        { "barcode", QENTextInput::isBarCode, "978702000220", false },
        { "standard url", QENTextInput::isStandardURL, "https://example.com:8080/a?b=1", true },
        { "standard url", QENTextInput::isStandardURL, "mailto:a@b.cn", false },
        { "phone", QENTextInput::isChinesePhoneNumber, "010-12345678", true },
        { "phone", QENTextInput::isChinesePhoneNumber, "0101-1234567", false },
        { "phone 2", QENTextInput::isChinesePhoneNumber2, "013912345678", true },
        { "phone 2", QENTextInput::isChinesePhoneNumber2, "16912345678", false },
        { "qq", QENTextInput::isTencentQQNumber, "10001", true },
        { "qq", QENTextInput::isTencentQQNumber, "01234", false },
        { "post code", QENTextInput::isChinesePostCode, "100080", true },
        { "post code", QENTextInput::isChinesePostCode, "1000801", false },
        { "id", QENTextInput::isChinesePersonalID, "110101199003071234", true },
        { "id", QENTextInput::isChinesePersonalID, "11010119900307123", false },
        { "ip", QENTextInput::isIPAddress, "http://192.168.1.255", true },
        { "ip", QENTextInput::isIPAddress, "256.1.1.1", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.test(c.text), c.expected) << c.name << ": " << c.text;
    // A missing pattern and one that does not compile both count as no match, so callers get false
    // and no exception.
    EXPECT_FALSE(QENTextInput::isMatchesRegex("abc", std::nullopt));
    EXPECT_FALSE(QENTextInput::isMatchesRegex("abc", "(")); // a pattern that does not compile
    // Unlike the patterns above, isURL searches inside the text, so a link with words around it is
    // found.
    EXPECT_TRUE(QENTextInput::isURL("see https://www.example.cn/a for more"));
    EXPECT_FALSE(QENTextInput::isURL("no link here"));
    EXPECT_FALSE(QENTextInput::isURL(std::nullopt));
}

TEST(QENTextInputTest, passwordLevelScoresLengthKindsAndRepeats)
{
    // Expected scores are written as sums to show their parts: "ab12!" comes to 27 and the 21
    // different letters to 34. Their first term is 18, not 21, so the score does not simply add a
    // point for each character.
    const std::pair<std::optional<std::string>, int> cases[] = {
        { std::nullopt, 0 },
        { "", 0 },
        { "aaaa", 13 }, // 4 + 6 ([a-z]) + 6 ([A-Z], case-insensitive) - 3 repeats
        { "ab12!", 5 + 6 + 6 + 6 + 4 },
        { "abcdefghijklmnopqrstu", 18 + 8 + 8 },
    };
    for (const auto& [text, level] : cases)
        EXPECT_EQ(QENTextInput::passwordLevel(text), level) << text.value_or("(nil)");
}

} // namespace
