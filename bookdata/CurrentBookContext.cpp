/*
 * Keeps two optional callbacks behind one mutex and answers each read by calling the one
 * installed. A read copies the callback under the lock and calls it after the lock is released, so
 * a callback may itself read or replace a provider without deadlocking on the mutex.
 */
#include "bookdata/CurrentBookContext.h"

#include <mutex>

namespace {

struct Providers {
    std::mutex mutex;
    std::function<long()> bookType;
    std::function<std::optional<std::string>()> bookId;
};

Providers& providers()
{
    static Providers shared;
    return shared;
}

} // namespace

long CurrentBookContext::bookType()
{
    // This copy keeps the callback's captured state alive even if another thread replaces the
    // provider during the call.
    std::function<long()> provider;
    {
        std::lock_guard lock(providers().mutex);
        provider = providers().bookType;
    }
    return provider ? provider() : 0;
}

std::optional<std::string> CurrentBookContext::bookId()
{
    std::function<std::optional<std::string>()> provider;
    {
        std::lock_guard lock(providers().mutex);
        provider = providers().bookId;
    }
    return provider ? provider() : std::nullopt;
}

void CurrentBookContext::setBookTypeProvider(std::function<long()> provider)
{
    std::lock_guard lock(providers().mutex);
    providers().bookType = std::move(provider);
}

void CurrentBookContext::setBookIdProvider(std::function<std::optional<std::string>()> provider)
{
    std::lock_guard lock(providers().mutex);
    providers().bookId = std::move(provider);
}
