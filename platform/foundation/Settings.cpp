/*
 * Answers configuration values by key from the environment, else from a JSON file cached in
 * memory, else from the caller's default. The cache belongs to one generation of the app's home
 * and is refreshed inside a lookup, under the mutex; the environment is read afresh on every call,
 * before the lock.
 */
#include "platform/foundation/Settings.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"

#include <cctype>
#include <cstdlib>
#include <system_error>

namespace foundation {

Settings& Settings::shared()
{
    static Settings settings;
    return settings;
}

std::string Settings::environmentName(std::string_view key)
{
    std::string name = "READER_";
    for (char c : key)
        name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return name;
}

std::string Settings::string(std::string_view key, std::string_view defaultValue)
{
    if (const char* fromEnvironment = std::getenv(environmentName(key).c_str()))
        return fromEnvironment;
    std::lock_guard lock(m_mutex);
    reloadIfHomeChanged();
    auto found = m_file.find(key);
    if (found != m_file.end()) {
        if (found->is_string())
            return found->get<std::string>();
        // Other JSON becomes its text, so 8080 reads as "8080" and true as "true"; null counts as
        // absent.
        if (!found->is_null())
            return found->dump();
    }
    return std::string(defaultValue);
}

void Settings::reloadIfHomeChanged()
{
    if (m_generation == AppHome::generation())
        return;
    // Noted before reading, so a missing or broken file is not tried again on each lookup, only
    // after the next home change.
    m_generation = AppHome::generation();
    m_file = Value::object();
    auto path = AppHome::library() / kFileName;
    auto contents = AtomicFile::readContents(path);
    if (contents.state == AtomicFile::Contents::State::Unreadable) {
        Log::error("Settings: " + path.string() + " cannot be read ("
            + std::generic_category().message(contents.error) + "); using the shipped values");
        return;
    }
    if (contents.state == AtomicFile::Contents::State::Missing)
        return;
    // With exceptions off, bad JSON parses to a discarded value, which is no object.
    Value parsed = Value::parse(contents.bytes, nullptr, false);
    if (parsed.is_object())
        m_file = std::move(parsed);
    else
        Log::error("Settings: " + path.string() + " is not a JSON object; using defaults");
}

} // namespace foundation
