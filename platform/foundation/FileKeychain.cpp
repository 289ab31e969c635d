/*
 * Keeps the current home's items in memory and writes the whole set back on a change. set, get and
 * remove take the mutex first and then call loadIfHomeChanged, so they work on the items of the
 * home in use. loadIfHomeChanged and save touch the same members without locking, so their caller
 * must hold the mutex.
 */
#include "platform/foundation/FileKeychain.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"

#include <system_error>

namespace foundation {

std::filesystem::path FileKeychain::path() { return AppHome::library() / kFileName; }

void FileKeychain::loadIfHomeChanged()
{
    if (m_generation == AppHome::generation())
        return;
    // Recorded before the file is read, so a failed load is not tried again on each call, only
    // after the home's generation changes.
    m_generation = AppHome::generation();
    m_items = Value::object();
    m_unreadable = false;
    if (auto left = AtomicFile::removeLeftoversLocked(path()))
        Log::warning("Keychain: removed " + std::to_string(left) + " unfinished writes of an earlier run");
    auto contents = AtomicFile::readContents(path());
    if (contents.state == AtomicFile::Contents::State::Unreadable) {
        // Items that could not be read are not no items: written over, the
        // ones kept for good (the identifiers) would change.
        m_unreadable = true;
        Log::error("Keychain: " + path().string() + " cannot be read ("
            + std::generic_category().message(contents.error) + "); nothing is written over it");
        return;
    }
    if (contents.state == AtomicFile::Contents::State::Missing)
        return;
    // With exceptions turned off, bad JSON gives a discarded value, which is not an object and so
    // takes the same path as JSON of another shape.
    Value parsed = Value::parse(contents.bytes, nullptr, false);
    if (!parsed.is_object()) {
        Log::error("Keychain: " + path().string() + " is damaged; starting with no items");
        return;
    }
    // Only string values inside object services are taken over. get relies on this: it calls find
    // on the accounts and reads the value as a string without checking types.
    for (auto& [service, accounts] : parsed.items()) {
        if (!accounts.is_object())
            continue;
        for (auto& [account, value] : accounts.items()) {
            if (value.is_string())
                m_items[service][account] = value;
        }
    }
}

bool FileKeychain::save()
{
    if (m_unreadable) {
        Log::error("Keychain: not written, as " + path().string() + " could not be read");
        return false;
    }
    std::string text;
    try {
        text = m_items.dump(1);
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    if (AtomicFile::writeLocked(path(), text))
        return true;
    Log::error("Keychain: cannot write " + path().string());
    return false;
}

bool FileKeychain::set(std::string_view service, std::string_view account, std::string_view value)
{
    Value item = std::string(value);
    // dump throws on text that is not UTF-8. Trying the item alone refuses it before the lock is
    // taken and before m_items changes.
    try {
        (void)item.dump();
    } catch (const nlohmann::json::exception&) {
        return false; // not UTF-8 text
    }
    std::lock_guard lock(m_mutex);
    loadIfHomeChanged();
    // The copy is put back when the write fails, so memory does not hold an item that the caller
    // was told is not stored.
    Value previous = m_items;
    m_items[std::string(service)][std::string(account)] = std::move(item);
    if (save())
        return true;
    m_items = std::move(previous);
    return false;
}

std::optional<std::string> FileKeychain::get(std::string_view service, std::string_view account)
{
    std::lock_guard lock(m_mutex);
    loadIfHomeChanged();
    auto accounts = m_items.find(service);
    if (accounts == m_items.end())
        return std::nullopt;
    auto value = accounts->find(account);
    if (value == accounts->end())
        return std::nullopt;
    return value->get<std::string>();
}

bool FileKeychain::remove(std::string_view service, std::string_view account)
{
    std::lock_guard lock(m_mutex);
    loadIfHomeChanged();
    auto accounts = m_items.find(service);
    if (accounts == m_items.end())
        return true;
    auto value = accounts->find(account);
    if (value == accounts->end())
        return true;
    accounts->erase(value);
    // A service without accounts is dropped, so no empty object is left in the file.
    if (accounts->empty())
        m_items.erase(accounts);
    return save();
}

} // namespace foundation
