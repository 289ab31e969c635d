// FileKeychain keeps secret items in Library/Keychain.json, readable only by
// the user (0600, in the 0700 home), replaced atomically on every change. It
// follows AppHome: items are read from the current home's file. A file that
// is there but cannot be read is logged and never written over: its items
// read as absent and every change fails.
#pragma once

#include "platform/foundation/SecretStore.h"
#include "platform/foundation/Value.h"

#include <filesystem>
#include <mutex>

namespace foundation {

class FileKeychain final : public SecretStore {
public:
    static constexpr const char* kFileName = "Keychain.json";

    bool set(std::string_view service, std::string_view account, std::string_view value) override;
    std::optional<std::string> get(std::string_view service, std::string_view account) override;
    bool remove(std::string_view service, std::string_view account) override;

    static std::filesystem::path path();

private:
    void loadIfHomeChanged();
    bool save();

    std::mutex m_mutex;
    unsigned long long m_generation = ~0ull;
    Value m_items = Value::object(); // service -> account -> value
    bool m_unreadable = false; // the file is there but could not be read: it is not written
};

} // namespace foundation
