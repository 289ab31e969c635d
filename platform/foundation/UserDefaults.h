// UserDefaults keeps small typed values by key across launches, in
// Library/Preferences/UserDefaults.json (0600). Every change is written at
// once, atomically, so a crash never leaves a half-written file. A damaged
// file is logged and replaced by an empty set; one that is there but cannot
// be read is logged and never written over (the values read as absent and
// every write fails). The values belong to
// the current home: when AppHome's root changes they are loaded from the new one.
#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

class UserDefaults {
public:
    static constexpr const char* kFolderName = "Preferences"; // in Library
    static constexpr const char* kFileName = "UserDefaults.json";

    static UserDefaults& standard();

    // Absent keys read as false, 0 and nothing. Numbers, booleans and numeric
    // texts convert into each other, as the phone's defaults do.
    bool boolForKey(std::string_view key);
    std::int64_t integerForKey(std::string_view key);
    double doubleForKey(std::string_view key);
    std::optional<std::string> stringForKey(std::string_view key);
    std::optional<Date> dateForKey(std::string_view key);
    std::optional<Value> arrayForKey(std::string_view key);
    std::optional<Value> dictionaryForKey(std::string_view key);
    // The stored value as JSON (a date as its seconds since 1970).
    std::optional<Value> objectForKey(std::string_view key);

    void setBool(std::string_view key, bool value);
    void setInteger(std::string_view key, std::int64_t value);
    void setDouble(std::string_view key, double value);
    void setString(std::string_view key, std::string_view value);
    void setDate(std::string_view key, const Date& value);
    // Non-array or non-object values are refused (false).
    bool setArray(std::string_view key, const Value& value);
    bool setDictionary(std::string_view key, const Value& value);
    void removeObjectForKey(std::string_view key);

    // Writes the values again; false when the file could not be written. Every
    // setter above already writes at once (and logs a failure), so a caller
    // synchronizes only when it must know that its values reached the disk.
    [[nodiscard]] bool synchronize();

    std::filesystem::path path();

private:
    UserDefaults() = default;
    void loadIfHomeChanged();
    void store(std::string_view key, const char* type, Value value);
    const Value* entry(std::string_view key);
    bool save();

    std::recursive_mutex m_mutex;
    unsigned long long m_generation = ~0ull;
    // key -> {"type": ..., "value": ...}; the tag tells dates from numbers.
    Value m_entries = Value::object();
    bool m_saved = false; // the file holds m_entries
    bool m_unreadable = false; // the file is there but could not be read: it is not written
};

} // namespace foundation
