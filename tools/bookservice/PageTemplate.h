#pragma once

// PageTemplate fills a small template language with JSON data, for the store
// pages of the stand-in: {{name}} is the value HTML-escaped, {{{name}}} the
// value as it is, {{#name}}...{{/name}} repeats the block for each item of an
// array (or shows it once for any other value that is not false, null, 0 or
// empty), {{^name}}...{{/name}} shows the block when the value is one of those.
// Names may be dotted ("book.title", "books.0"); a name missing from the innermost item
// is looked up in the items around it. "." names the current item itself.
// {{> name}} inserts the partial of that name, rendered with the same data.

#include "platform/foundation/Value.h"

#include <map>
#include <string>
#include <string_view>

namespace bookservice {

class PageTemplate {
public:
    using Partials = std::map<std::string, std::string, std::less<>>;

    static std::string render(
        std::string_view text, const foundation::Value& data, const Partials& partials = {});
    static std::string escapeHtml(std::string_view text);
};

} // namespace bookservice
