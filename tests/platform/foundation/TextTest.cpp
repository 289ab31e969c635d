/*
 * Checks the text helpers on fixed inputs, mostly Chinese text in UTF-8: UTF-16 conversion,
 * trimming, regular expressions, dates, charset detection and percent escapes. The tests share no
 * state and need no home directory. Much of what they pin down is the handling of bad input, which
 * gives a replacement character, an empty optional or the text unchanged, depending on the helper.
 */
#include "platform/foundation/CharsetDetector.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Gb18030.h"
#include "platform/foundation/PercentEscape.h"
#include "platform/foundation/Regex.h"
#include "platform/foundation/Unicode.h"

#include <gtest/gtest.h>

using namespace foundation;

TEST(UnicodeTest, convertsBetweenUtf8AndUtf16CountingUnits)
{
    EXPECT_EQ(Unicode::toUtf16("a中😀"), u"a中😀");
    // One unit each for the letter and the Chinese character, and two for the emoji, which needs a
    // surrogate pair: 1 + 1 + 2 = 4.
    EXPECT_EQ(Unicode::toUtf16("a中😀").size(), 4u);
    EXPECT_EQ(Unicode::toUtf8(u"a中😀"), "a中😀");
    EXPECT_EQ(Unicode::toUtf16("a\xff"), u"a\ufffd"); // malformed input is replaced, not fatal
}

TEST(UnicodeTest, trimsBlanksAndOptionallyNewlines)
{
    // The ideographic space U+3000 counts as a blank, and inner blanks stay. With newlines off, a
    // newline at the edge stops the trimming, so the blanks behind it stay too.
    struct Case {
        const char* text;
        bool newlines;
        const char* trimmed;
    } cases[] = {
        { " \t中 文\u3000", false, "中 文" },
        { "\n x \n", false, "\n x \n" },
        { "\n x \n", true, "x" },
        { "   ", false, "" },
        { "", false, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Unicode::trimWhitespace(c.text, c.newlines), c.trimmed) << c.text;
}

TEST(RegexTest, findsMatchesAndReplacesOnUtf8)
{
    // The range is in code points, so the three UTF-8 bytes of the character must be matched as
    // the single U+4E2D.
    EXPECT_TRUE(Regex::find("abc中def", "[\\u4e00-\\u9fa5]"));
    EXPECT_FALSE(Regex::find("abcdef", "[\\u4e00-\\u9fa5]"));
    EXPECT_TRUE(Regex::matches("13800138000", "1\\d{10}"));
    // The number is in there, but matches() needs the pattern to cover the whole text, and the
    // prefix is left over.
    EXPECT_FALSE(Regex::matches("+8613800138000", "1\\d{10}"));
    EXPECT_TRUE(Regex::matches("ABC", "abc", Regex::CaseInsensitive));
    EXPECT_EQ(Regex::replaceAll("第1章  第22章", "第(\\d+)章", "[$1]"), "[1]  [22]");
    // The matches are "ab", "aab" and the lone "b", since the star also accepts no "a" at all.
    EXPECT_EQ(Regex::make("a*b")->matchCount("ab aab b"), 3);
    auto groups = Regex::make("(\\w+)@(\\w+)")->firstMatch("mail: me@host now");
    ASSERT_TRUE(groups);
    EXPECT_EQ(*groups, (std::vector<std::string> { "me@host", "me", "host" }));
}

TEST(RegexTest, aPatternThatDoesNotCompileIsAFailureValue)
{
    EXPECT_FALSE(Regex::make("(unclosed").has_value());
    // The text contains the pattern literally, so this also shows that a broken pattern does not
    // fall back to a plain search.
    EXPECT_FALSE(Regex::find("(unclosed", "(unclosed"));
    EXPECT_EQ(Regex::replaceAll("text", "[", "x"), "text");
}

TEST(DateFormatterTest, writesAndReadsPatternsInAGivenZone)
{
    Date moment { 0 };
    EXPECT_EQ(DateFormatter::format(moment, "yyyy-MM-dd HH:mm:ss", "Asia/Shanghai"), "1970-01-01 08:00:00");
    EXPECT_EQ(DateFormatter::format(moment, "yyyyMMdd", "UTC"), "19700101");
    EXPECT_EQ(
        DateFormatter::parse("1970-01-01 08:00:01", "yyyy-MM-dd HH:mm:ss", "Asia/Shanghai"), Date { 1 });
    // Text and pattern must use each other up: a missing time fails, and so does trailing text.
    EXPECT_EQ(DateFormatter::parse("1970-01-01", "yyyy-MM-dd HH:mm:ss", "UTC"), std::nullopt);
    EXPECT_EQ(DateFormatter::parse("1970-01-01 00:00:00 extra", "yyyy-MM-dd HH:mm:ss", "UTC"), std::nullopt);

    // The local zone is the default.
    Date now { 1700000000 };
    // Neither call names a zone, so the round trip holds whatever zone the machine is set to.
    auto back
        = DateFormatter::parse(DateFormatter::format(now, "yyyy-MM-dd HH:mm:ss"), "yyyy-MM-dd HH:mm:ss");
    EXPECT_EQ(back, now);
}

TEST(CharsetDetectorTest, tellsGb18030FromUtf8)
{
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "第一章 少年。天色已晚，他推开木门，走进了安静的院子里，月光洒在青石板上。";
    auto utf8 = CharsetDetector::detect(text);
    ASSERT_TRUE(utf8);
    EXPECT_EQ(utf8->name, "UTF-8");
    auto gb = CharsetDetector::detect(Gb18030::encode(text));
    ASSERT_TRUE(gb);
    EXPECT_EQ(gb->name, "GB18030");
}

TEST(PercentEscapeTest, escapesWhatMayNeverStandInAURLAndWhatIsAsked)
{
    // The first row is escaped without being asked for, the third only on request. Characters
    // outside ASCII are escaped byte by byte, here E4 B8 AD. Each row must also decode back to its
    // text.
    struct Case {
        const char* text;
        const char* alsoEscape;
        const char* escaped;
    } cases[] = {
        { "a b\"<>\\^`{|}", "", "a%20b%22%3C%3E%5C%5E%60%7B%7C%7D" },
        { "?&=/中", "", "?&=/%E4%B8%AD" },
        { "?&=/", "&/", "?%26=%2F" },
        { "AZaz09-._~", PercentEscape::kQueryValueReserved.data(), "AZaz09-._~" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PercentEscape::escape(c.text, c.alsoEscape), c.escaped);
        EXPECT_EQ(PercentEscape::unescape(c.escaped), c.text);
    }
    EXPECT_EQ(PercentEscape::kQueryValueReserved.size(), 29u);
    // Each of these is a single byte, so its escape is three characters long: the percent sign and
    // two hex digits.
    for (char c : PercentEscape::kQueryValueReserved)
        EXPECT_EQ(PercentEscape::escape(std::string(1, c), PercentEscape::kQueryValueReserved).size(), 3u)
            << c;
}

TEST(PercentEscapeTest, brokenEscapesDecodeToNothing)
{
    // In turn: no digits, one digit, a digit that is not hex, and an escape cut off by the end of
    // the text.
    for (const char* text : { "%", "%4", "%G0", "a%2" })
        EXPECT_EQ(PercentEscape::unescape(text), std::nullopt) << text;
}

TEST(PercentEscapeTest, lenientUnescapeKeepsBrokenEscapesAndReadsPlusAsAskedTo)
{
    // Hex digits may be in either case. An escaped plus decodes to a plus in both modes; only one
    // written as "+" can turn into a space.
    struct Case {
        const char* text;
        bool plusIsSpace;
        const char* decoded;
    } cases[] = {
        { "a%20b%e4%B8%AD", false, "a b中" },
        { "%G0%4%", false, "%G0%4%" },
        { "a+b%2B", false, "a+b+" },
        { "a+b%2B", true, "a b+" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PercentEscape::unescapeLenient(c.text, c.plusIsSpace), c.decoded) << c.text;
}

TEST(PercentEscapeTest, formFieldsKeepTheirOrderAndDecodeLeniently)
{
    using Fields = std::vector<std::pair<std::string, std::string>>;
    // Repeated names are kept, so the result is a list and not a map. The empty piece in "&&" is
    // skipped, while an empty name or value is kept. A piece splits at its first "=", so a later
    // one belongs to the value.
    struct Case {
        const char* text;
        Fields fields;
    } cases[] = {
        { "", {} },
        { "b=2&a=x+y%2B&b=3", { { "b", "2" }, { "a", "x y+" }, { "b", "3" } } },
        { "flag&&=v&e=", { { "flag", "" }, { "", "v" }, { "e", "" } } },
        { "%zz=%E4%B8%AD=", { { "%zz", "中=" } } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PercentEscape::formFields(c.text), c.fields) << c.text;
}
