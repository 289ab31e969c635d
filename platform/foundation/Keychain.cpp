/*
 * Holds the active secret store for the whole process, a FileKeychain made on first use, and swaps
 * it under a mutex. The reference from shared() does not own the store: it lasts only while that
 * store stays installed or is owned elsewhere.
 */
#include "platform/foundation/Keychain.h"

#include "platform/foundation/FileKeychain.h"

#include <mutex>

namespace foundation {

namespace {

    struct ActiveStore {
        std::mutex mutex;
        std::shared_ptr<SecretStore> store = std::make_shared<FileKeychain>();
    };

    ActiveStore& active()
    {
        static ActiveStore instance;
        return instance;
    }

} // namespace

SecretStore& Keychain::shared()
{
    auto& holder = active();
    std::lock_guard lock(holder.mutex);
    return *holder.store;
}

void Keychain::setShared(std::shared_ptr<SecretStore> store)
{
    auto& holder = active();
    std::lock_guard lock(holder.mutex);
    holder.store = store ? std::move(store) : std::make_shared<FileKeychain>();
}

} // namespace foundation
