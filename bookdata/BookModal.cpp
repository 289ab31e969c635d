#include "bookdata/BookModal.h"

#include "platform/foundation/ValueReading.h"

namespace {

using foundation::Value;

std::optional<Value> present(const Value& params, const char* key)
{
    return foundation::ValueReading::valueForKey(params, key);
}

// "%@" of a value: a text as it is, a number in decimal.
std::string describe(const Value& value)
{
    if (value.is_string())
        return value.get<std::string>();
    return value.dump();
}

std::optional<std::string> asText(const Value& params, const char* key)
{
    auto value = present(params, key);
    if (!value)
        return std::nullopt;
    return describe(*value);
}

std::string describe(const std::optional<Value>& value) { return value ? describe(*value) : "(null)"; }
std::string describe(const std::optional<std::string>& value) { return value ? *value : "(null)"; }

} // namespace

BookModal BookModal::initModalWithParams(const Value& params)
{
    BookModal modal;
    modal.author = present(params, "author");
    modal.autoBuy = present(params, "autoBuy");
    modal.bookId = asText(params, "id");
    modal.bookOpenTime = present(params, "bookOpenTime");
    modal.category = present(params, "category");
    modal.comment = present(params, "comment");
    modal.image_link = present(params, "image_link");
    modal.latest_chapter = present(params, "latest_chapter");
    modal.is_new = present(params, "is_new");
    modal.over = present(params, "over");
    modal.tag = present(params, "tag");
    modal.title = present(params, "title");
    modal.url_id = asText(params, "url_id");
    modal.vip = present(params, "vip");
    modal.word = present(params, "word");
    modal.isSelected = false;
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
