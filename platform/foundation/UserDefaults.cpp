/*
 * Keeps typed entries in one in-memory JSON object and mirrors it to a file. Entries are read and
 * changed under the mutex, after a reload if the home's generation has moved; the private load,
 * lookup and save steps rely on that lock being held. Setters meet in one storing step that checks
 * the value, skips a write that would change nothing, and otherwise rewrites the whole file. Two
 * flags steer this: one says that memory and file agree, the other bars writing over a file that
 * could not be read.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"

#include <charconv>
#include <cstdlib>
#include <system_error>

namespace foundation {

namespace {

    constexpr const char* kType = "type";
    constexpr const char* kValue = "value";
    constexpr const char* kBool = "bool";
    constexpr const char* kInteger = "integer";
    constexpr const char* kDouble = "double";
    constexpr const char* kString = "string";
    constexpr const char* kDate = "date";
    constexpr const char* kArray = "array";
    constexpr const char* kDictionary = "dictionary";

    // Booleans give 1 or 0. A text counts by its leading number, so "12 km" gives 12; one that
    // starts with no number, such as "NO", gives nothing, as do null, arrays and objects.
    std::optional<double> numberOf(const Value& value)
    {
        if (value.is_boolean())
            return value.get<bool>() ? 1.0 : 0.0;
        if (value.is_number())
            return value.get<double>();
        if (value.is_string()) {
            const std::string& text = value.get_ref<const std::string&>();
            char* end = nullptr;
            double parsed = std::strtod(text.c_str(), &end);
            if (end != text.c_str())
                return parsed;
        }
        return std::nullopt;
    }

    // The getters index the type and value of a const entry without looking first, which the JSON
    // library does not allow for a missing key; entries from the file must therefore pass here.
    bool validEntry(const Value& entry)
    {
        return entry.is_object() && entry.contains(kType) && entry[kType].is_string()
            && entry.contains(kValue);
    }

} // namespace

UserDefaults& UserDefaults::standard()
{
    static UserDefaults defaults;
    return defaults;
}

std::filesystem::path UserDefaults::path() { return AppHome::library() / kFolderName / kFileName; }

void UserDefaults::loadIfHomeChanged()
{
    if (m_generation == AppHome::generation())
        return;
    // Set before reading, so a failed load is not repeated on each call, only once the generation
    // moves on.
    m_generation = AppHome::generation();
    m_entries = Value::object();
    m_saved = false;
    m_unreadable = false;
    auto file = path();
    if (auto left = AtomicFile::removeLeftoversLocked(file))
        Log::warning(
            "UserDefaults: removed " + std::to_string(left) + " unfinished writes of an earlier run");
    auto contents = AtomicFile::readContents(file);
    if (contents.state == AtomicFile::Contents::State::Unreadable) {
        // Values that could not be read are not no values: written over,
        // they would be lost (the signed-in account among them).
        m_unreadable = true;
        Log::error("UserDefaults: " + file.string() + " cannot be read ("
            + std::generic_category().message(contents.error) + "); nothing is written over it");
        return;
    }
    if (contents.state == AtomicFile::Contents::State::Missing)
        return;
    Value parsed = Value::parse(contents.bytes, nullptr, false);
    if (!parsed.is_object()) {
        Log::error("UserDefaults: " + file.string() + " is damaged; starting with empty defaults");
        return;
    }
    // A bad entry is dropped and the rest are kept. `m_saved` then stays false, so the next store
    // writes even an unchanged value, and the file loses the bad entry.
    bool allValid = true;
    for (auto& [key, entry] : parsed.items()) {
        if (validEntry(entry))
            m_entries[key] = entry;
        else
            allValid = false;
    }
    m_saved = allValid; // what is in memory is what the file holds
}

// The pointer leads into `m_entries`: use it only while holding `m_mutex` and before any change to
// the entries.
const Value* UserDefaults::entry(std::string_view key)
{
    loadIfHomeChanged();
    auto found = m_entries.find(key);
    return found == m_entries.end() ? nullptr : &*found;
}

bool UserDefaults::boolForKey(std::string_view key)
{
    std::lock_guard lock(m_mutex);
    const Value* stored = entry(key);
    if (!stored)
        return false;
    const Value& value = (*stored)[kValue];
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        // These words have no leading number, so numberOf would find nothing in them. Others, such
        // as "no", fall through and read as false, while "1" reads as true.
        if (text == "YES" || text == "yes" || text == "true")
            return true;
    }
    auto number = numberOf(value);
    return number && *number != 0;
}

std::int64_t UserDefaults::integerForKey(std::string_view key)
{
    std::lock_guard lock(m_mutex);
    const Value* stored = entry(key);
    if (!stored)
        return 0;
    const Value& value = (*stored)[kValue];
    // A stored number is converted directly, since a detour through double loses digits above
    // 2^53: 9007199254740993 would become 9007199254740992. Booleans and texts do take that
    // detour. What does not fit reads as 0.
    if (value.is_number())
        return checkedInteger<std::int64_t>(value).value_or(0);
    auto number = numberOf(value);
    return number ? checkedInteger<std::int64_t>(*number).value_or(0) : 0;
}

double UserDefaults::doubleForKey(std::string_view key)
{
    std::lock_guard lock(m_mutex);
    const Value* stored = entry(key);
    if (!stored)
        return 0;
    return numberOf((*stored)[kValue]).value_or(0);
}

// Booleans, arrays and objects give nothing, and so does a date, whose seconds would otherwise
// pass for a plain number.
std::optional<std::string> UserDefaults::stringForKey(std::string_view key)
{
    std::lock_guard lock(m_mutex);
    const Value* stored = entry(key);
    if (!stored)
        return std::nullopt;
    const Value& value = (*stored)[kValue];
    if (value.is_string())
        return value.get<std::string>();
    // The phone's defaults answer a number's text for a number.
    if (value.is_number() && (*stored)[kType] != kDate)
        return value.dump();
    return std::nullopt;
}

// The tag must say date: a number kept by setDouble gives nothing here, though doubleForKey does
// read a date as its seconds.
std::optional<Date> UserDefaults::dateForKey(std::string_view key)
{
    std::lock_guard lock(m_mutex);
    const Value* stored = entry(key);
    if (!stored || (*stored)[kType] != kDate || !(*stored)[kValue].is_number())
        return std::nullopt;
    return Date { (*stored)[kValue].get<double>() };
}

std::optional<Value> UserDefaults::arrayForKey(std::string_view key)
{
    std::lock_guard lock(m_mutex);
    const Value* stored = entry(key);
    if (!stored || !(*stored)[kValue].is_array())
        return std::nullopt;
    return (*stored)[kValue];
}

std::optional<Value> UserDefaults::dictionaryForKey(std::string_view key)
{
    std::lock_guard lock(m_mutex);
    const Value* stored = entry(key);
    if (!stored || !(*stored)[kValue].is_object())
        return std::nullopt;
    return (*stored)[kValue];
}

std::optional<Value> UserDefaults::objectForKey(std::string_view key)
{
    std::lock_guard lock(m_mutex);
    const Value* stored = entry(key);
    if (!stored)
        return std::nullopt;
    return (*stored)[kValue];
}

void UserDefaults::store(std::string_view key, const char* type, Value value)
{
    try {
        (void)value.dump();
    } catch (const nlohmann::json::exception&) {
        // Text that is not UTF-8 could never be written; refuse it here so it
        // does not block every later save.
        Log::error("UserDefaults: refused a value that is not valid UTF-8 text");
        return;
    }
    std::lock_guard lock(m_mutex);
    loadIfHomeChanged();
    Value entry { { kType, type }, { kValue, std::move(value) } };
    // The value already written needs no second write (each one syncs the disk).
    if (auto found = m_entries.find(key); m_saved && found != m_entries.end() && *found == entry)
        return;
    // Memory changes before the write and is not rolled back if that fails: the getters answer the
    // new value, and a later save tries it again.
    m_entries[std::string(key)] = std::move(entry);
    save();
}

void UserDefaults::setBool(std::string_view key, bool value) { store(key, kBool, value); }
void UserDefaults::setInteger(std::string_view key, std::int64_t value) { store(key, kInteger, value); }
void UserDefaults::setDouble(std::string_view key, double value) { store(key, kDouble, value); }
void UserDefaults::setString(std::string_view key, std::string_view value)
{
    store(key, kString, std::string(value));
}
void UserDefaults::setDate(std::string_view key, const Date& value)
{
    store(key, kDate, value.timeIntervalSince1970);
}

// True says only that the value is an array; it may still have been refused for bad UTF-8 or have
// missed the disk, which shows in the log.
bool UserDefaults::setArray(std::string_view key, const Value& value)
{
    if (!value.is_array())
        return false;
    store(key, kArray, value);
    return true;
}

bool UserDefaults::setDictionary(std::string_view key, const Value& value)
{
    if (!value.is_object())
        return false;
    store(key, kDictionary, value);
    return true;
}

void UserDefaults::removeObjectForKey(std::string_view key)
{
    std::lock_guard lock(m_mutex);
    loadIfHomeChanged();
    auto found = m_entries.find(key);
    if (found == m_entries.end())
        return;
    m_entries.erase(found);
    save();
}

bool UserDefaults::synchronize()
{
    std::lock_guard lock(m_mutex);
    loadIfHomeChanged();
    return save();
}

bool UserDefaults::save()
{
    std::string text;
    // Cleared first, so any failure below leaves it false and setting the same value again is not
    // skipped as already written.
    m_saved = false;
    if (m_unreadable) {
        Log::error("UserDefaults: not written, as " + path().string() + " could not be read");
        return false;
    }
    try {
        text = m_entries.dump(1);
    } catch (const nlohmann::json::exception& error) {
        // A text value that is not UTF-8 cannot be written as JSON.
        Log::error(std::string("UserDefaults: cannot write a value: ") + error.what());
        return false;
    }
    m_saved = AtomicFile::writeLocked(path(), text);
    if (m_saved)
        return true;
    Log::error("UserDefaults: cannot write " + path().string());
    return false;
}

} // namespace foundation
