/*
 * Reads and writes dictionary members, treating JSON null as the mark of a missing value.
 */
#include "shell/DictionaryCategories.h"

#include "platform/foundation/ValueReading.h"

#include <string>

using foundation::Value;

const Value* DictionaryCategories::objectOrNilForKey(const Value& dictionary, std::string_view key)
{
    return foundation::ValueReading::member(dictionary, key);
}

void DictionaryCategories::setObjectOrNil(
    Value& dictionary, const std::optional<Value>& object, std::string_view key)
{
    if (dictionary.is_null())
        dictionary = Value::object();
    if (!dictionary.is_object())
        return;
    // Overwrites what the key held, so passing nothing replaces an earlier value with null.
    dictionary[std::string(key)] = object ? *object : Value(nullptr);
}
