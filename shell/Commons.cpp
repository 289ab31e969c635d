/*
 * Answers questions about the advertising identifier, reachability and digits. Two replaceable
 * callbacks live in one mutex-guarded store: setters swap them under the lock, while readers copy
 * them out and call the copy after unlocking, so a callback may itself call a setter without
 * deadlock.
 */
#include "shell/Commons.h"

#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Unicode.h"
#include "platform/net/Reachability.h"

#include <algorithm>
#include <cctype>
#include <glib.h>
#include <mutex>

namespace {

struct Providers {
    std::mutex mutex;
    Commons::NoNetworkNotice noNetworkNotice;
    std::function<std::string()> advertisingIdentifier;
};

Providers& providers()
{
    // Built on first use, so a setter called during another static's initialisation still finds it
    // ready.
    static Providers instance;
    return instance;
}

std::string platformAdvertisingIdentifier()
{
    // No advertising identifier exists here; a random one per install stands in.
    gchar* uuid = g_uuid_string_random();
    std::string text(uuid);
    // GLib allocated the string, so it is copied first and released with g_free.
    g_free(uuid);
    return text;
}

} // namespace

std::string Commons::idfaString()
{
    // A kept value wins: a provider installed later has no effect while the keychain still holds
    // one.
    if (auto stored = foundation::Keychain::get(kIdfaItem))
        return *stored;
    std::function<std::string()> provider;
    {
        std::lock_guard lock(providers().mutex);
        provider = providers().advertisingIdentifier;
    }
    std::string identifier = provider ? provider() : platformAdvertisingIdentifier();
    // The 36-character form loses its 4 dashes, leaving 32 characters, which are then lowered.
    identifier.erase(std::remove(identifier.begin(), identifier.end(), '-'), identifier.end());
    std::transform(identifier.begin(), identifier.end(), identifier.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Answered all the same: a later call makes it again.
    if (!foundation::Keychain::set(kIdfaItem, identifier))
        foundation::Log::warning("Commons: the keychain did not keep the advertising identifier");
    return identifier;
}

bool Commons::isNetworkReachabilityShowNoMessage() { return net::Reachability::isReachable(); }

bool Commons::isNetworkReachability()
{
    if (isNetworkReachabilityShowNoMessage())
        return true;
    NoNetworkNotice notice;
    {
        std::lock_guard lock(providers().mutex);
        notice = providers().noNetworkNotice;
    }
    // Runs synchronously on the caller's thread, before false is returned.
    if (notice)
        notice();
    return false;
}

void Commons::setNoNetworkNotice(NoNetworkNotice notice)
{
    std::lock_guard lock(providers().mutex);
    providers().noNetworkNotice = std::move(notice);
}

void Commons::setAdvertisingIdentifierProvider(std::function<std::string()> provider)
{
    std::lock_guard lock(providers().mutex);
    providers().advertisingIdentifier = std::move(provider);
}

bool Commons::isAllNumber(std::string_view text, bool ignoreWhiteSpace)
{
    // Text of blanks alone trims to "" and so answers true; callers that need a number must check
    // for empty themselves.
    if (ignoreWhiteSpace)
        return foundation::Unicode::isAllDecimalDigits(foundation::Unicode::trimWhitespace(text));
    return foundation::Unicode::isAllDecimalDigits(text);
}
