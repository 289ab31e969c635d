/*
 * Runs a table of small templates through the renderer with one shared data object and one
 * partial. Double braces escape a value and triple braces don't, a section repeats for each array
 * item, and a missing value or an unclosed section leaves nothing.
 */
#include "tools/bookservice/PageTemplate.h"

#include <gtest/gtest.h>

using bookservice::PageTemplate;
using foundation::Value;

TEST(PageTemplateTest, fillsValuesEscapedAndRepeatsSections)
{
    // The empty string and the number 0 both count as false, so their inverted sections show. The
    // books have no title of their own: inside the section it comes from the outer object.
    const Value data { { "title", "<雾港> & \"来信\"" }, { "html", "<b>粗</b>" }, { "empty", "" },
        { "books", Value::array({ { { "name", "甲" } }, { { "name", "乙" } } }) },
        { "shelf", { { "on", true } } }, { "n", 0 } };
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        { "{{title}}", "&lt;雾港&gt; &amp; &quot;来信&quot;" },
        { "{{{html}}}", "<b>粗</b>" },
        { "{{#books}}[{{name}}:{{title}}]{{/books}}",
            "[甲:&lt;雾港&gt; &amp; &quot;来信&quot;][乙:&lt;雾港&gt; &amp; &quot;来信&quot;]" },
        { "{{#books.1}}{{name}}{{/books.1}}{{books.0.name}}{{books.9.name}}", "乙甲" },
        { "{{#empty}}shown{{/empty}}{{^empty}}none{{/empty}}", "none" },
        { "{{^n}}zero{{/n}}{{#shelf.on}}on{{/shelf.on}}", "zeroon" },
        { "{{missing}}|{{#missing}}x{{/missing}}|{{! a note }}", "||" },
        { "{{> item}}", "<i>&lt;雾港&gt; &amp; &quot;来信&quot;</i>" },
        { "{{#books}}unclosed", "" },
    };
    const PageTemplate::Partials partials { { "item", "<i>{{title}}</i>" } };
    for (const auto& c : cases)
        EXPECT_EQ(PageTemplate::render(c.text, data, partials), c.expected) << c.text;
}
