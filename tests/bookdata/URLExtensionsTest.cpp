/*
 * Runs a table of texts through the URL builder: a text with Chinese has its spaces and Chinese
 * characters escaped as UTF-8 bytes, while any other text must already be a valid URL.
 */
#include "bookdata/URLExtensions.h"

#include <gtest/gtest.h>

TEST(URLExtensionsTest, escapesOnlyTextsWithChineseAndKeepsReservedCharacters)
{
    struct Case {
        const char* text;
        std::optional<std::string> url;
    } cases[] = {
        { "http://h/s?q=中文&a=1", "http://h/s?q=%E4%B8%AD%E6%96%87&a=1" },
        { "http://h/a b?x=中", "http://h/a%20b?x=%E4%B8%AD" },
        { "http://h/s?q=abc&a=1", "http://h/s?q=abc&a=1" },
        { "http://h/a b", std::nullopt }, // no Chinese: taken unchanged, and not a URL
        { "", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(URLExtensions::URLWithStringByAddUTF8StringEncoding(c.text), c.url) << c.text;
}
