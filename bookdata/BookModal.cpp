/*
 * Turns a loosely typed book dictionary into a BookModal and prints one for diagnostics. Filling
 * goes through a table that ties keys to fields, with the two ID keys handled apart because their
 * fields hold text. The describe helpers serve both directions: they make the ID text on the way
 * in and every printed value on the way out.
 */
#include "bookdata/BookModal.h"

#include <string_view>
#include <utility>

namespace {

using foundation::Value;

// "%@" of a value: a text as it is, a number in decimal.
std::string describe(const Value& value)
{
    // Taken out directly because dump() would write a text with its JSON quotes: abc would come
    // out as "abc".
    if (value.is_string())
        return value.get<std::string>();
    return value.dump();
}

std::string describe(const std::optional<Value>& value) { return value ? describe(*value) : "(null)"; }
std::string describe(const std::optional<std::string>& value) { return value ? *value : "(null)"; }

} // namespace

BookModal BookModal::initModalWithParams(const Value& params)
{
    // One pass over the dictionary: a shelf reload makes hundreds of these.
    using Field = std::optional<Value> BookModal::*;
    // Member pointers let one loop fill any of these fields, which must all be optional Values; a
    // new key of that type needs only a row here.
    static constexpr std::pair<std::string_view, Field> kFields[] = {
        { "author", &BookModal::author },
        { "autoBuy", &BookModal::autoBuy },
        { "bookOpenTime", &BookModal::bookOpenTime },
        { "category", &BookModal::category },
        { "comment", &BookModal::comment },
        { "image_link", &BookModal::image_link },
        { "latest_chapter", &BookModal::latest_chapter },
        { "is_new", &BookModal::is_new },
        { "over", &BookModal::over },
        { "tag", &BookModal::tag },
        { "title", &BookModal::title },
        { "vip", &BookModal::vip },
        { "word", &BookModal::word },
    };
    BookModal modal;
    // Anything but a dictionary, null included, gives a modal with every field empty.
    if (!params.is_object())
        return modal;
    for (const auto& [key, value] : params.get_ref<const Value::object_t&>()) {
        if (value.is_null())
            continue;
        if (key == "id" || key == "url_id") {
            // A numeric ID becomes its decimal text, so 1024 and "1024" both end up as the same
            // string.
            auto& text = key == "id" ? modal.bookId : modal.url_id;
            if (!text)
                text = describe(value);
            continue;
        }
        for (const auto& [name, field] : kFields) {
            if (key == name) {
                if (!(modal.*field))
                    modal.*field = value;
                break;
            }
        }
    }
    return modal;
}

std::string BookModal::description() const
{
    const std::string indent = "\n            ";
    std::string text = "\n author = " + describe(author) + " , ";
    const std::pair<const char*, std::string> lines[] = {
        { "autoBuy", describe(autoBuy) },
        { "bookId", describe(bookId) },
        { "bookOpenTime", describe(bookOpenTime) },
        { "category", describe(category) },
        { "comment", describe(comment) },
        { "image", describe(image_link) },
        { "is_new", describe(is_new) },
        { "over", describe(over) },
        { "tag", describe(tag) },
        { "title", describe(title) },
        { "url_id", describe(url_id) },
        { "vip", describe(vip) },
        { "word", describe(word) },
    };
    for (const auto& [name, value] : lines)
        text += indent + name + " = " + value + ",";
    text += indent + "isSelected = " + (isSelected ? "1" : "0");
    return text;
}
