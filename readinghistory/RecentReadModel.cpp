/*
 * Builds history models from store records and from service dictionaries, and turns a model into
 * the text that is uploaded. Only a null record or a value that is not a dictionary is refused; a
 * missing field just stays unset.
 */
#include "readinghistory/RecentReadModel.h"

#include "platform/store/Object.h"

#include <cmath>
#include <cstdlib>

namespace {

// Gives an id as text whether the service sent a text or a number, so that ids from both sources
// can be compared.
std::optional<std::string> idText(const foundation::Value& dictionary, const char* key)
{
    auto it = dictionary.find(key);
    if (it == dictionary.end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return it->get<std::string>();
    if (it->is_number_integer())
        return std::to_string(it->get<long long>());
    if (it->is_number_float()) {
        double d = it->get<double>();
        // A whole number sent as 123.0 becomes "123" and not "123.0". Below 9e15 a double holds
        // every whole number exactly, so the conversion loses nothing and cannot overflow.
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9e15)
            return std::to_string(static_cast<long long>(d));
        return it->dump();
    }
    // Booleans, lists and dictionaries are no ids.
    return std::nullopt;
}

} // namespace

std::optional<RecentReadModel> RecentReadModel::initWithManagedObject(
    const std::shared_ptr<store::Object>& record)
{
    if (!record)
        return std::nullopt;
    RecentReadModel model;
    model.bookID = record->stringValue("bookID");
    model.bookName = record->stringValue("bookName");
    model.chapterID = record->stringValue("chapterID");
    model.url_id = record->stringValue("urlID");
    // A record without a time gets 0.
    model.timestamp = record->doubleValue("timestamp").value_or(0);
    return model;
}

std::optional<RecentReadModel> RecentReadModel::fromServiceDictionary(const foundation::Value& dictionary)
{
    if (!dictionary.is_object())
        return std::nullopt;
    RecentReadModel model;
    model.bookID = idText(dictionary, "b");
    model.chapterID = idText(dictionary, "c");
    model.url_id = idText(dictionary, "url_id");
    if (auto title = dictionary.find("title"); title != dictionary.end() && title->is_string())
        model.bookName = title->get<std::string>();
    if (auto m = dictionary.find("m"); m != dictionary.end()) {
        if (m->is_number())
            model.timestamp = m->get<double>();
        else if (m->is_string()) {
            const std::string& text = m->get_ref<const std::string&>();
            char* end = nullptr;
            double value = std::strtod(text.c_str(), &end);
            // The whole text must be a finite number: "1000" is taken, while "1000s" and an empty
            // text leave the time at its default.
            if (!text.empty() && end && *end == '\0' && std::isfinite(value))
                model.timestamp = value;
        }
    }
    return model;
}

std::string RecentReadModel::historyItem() const
{
    // Converting an infinite or NaN time to an integer is undefined, so it is sent as 0. Book 7,
    // chapter 12 at 1000.9 gives "7-12-1000", and a missing id leaves its place empty.
    long long seconds = std::isfinite(timestamp) ? static_cast<long long>(timestamp) : 0;
    return bookID.value_or("") + "-" + chapterID.value_or("") + "-" + std::to_string(seconds);
}
