/*
 * Keeps push requests in memory instead of sending them. The tag and alias setters all go through
 * one private method that stores the call and queues its answer on the main queue, while the
 * registration and set-up methods write to the list shared through ServiceCalls. Payloads take two
 * separate ways: send() hands them to the installed receiver at once, and
 * handleRemoteNotification() just stores them.
 */
#include "platform/services/PushClient.h"

#include "platform/foundation/Queue.h"
#include "platform/services/ServiceCalls.h"

namespace services {

PushClient& PushClient::shared()
{
    static PushClient client;
    return client;
}

void PushClient::setTags(Tags tags, Alias alias, Callback callback)
{
    record({ std::move(tags), std::move(alias) }, std::move(callback));
}

void PushClient::setTags(Tags tags, Callback callback)
{
    record({ std::move(tags), std::nullopt }, std::move(callback));
}

void PushClient::setAlias(Alias alias, Callback callback)
{
    record({ std::nullopt, std::move(alias) }, std::move(callback));
}

void PushClient::record(Call call, Callback callback)
{
    m_calls.push_back(call);
    if (!callback)
        return;
    // The result code is copied now, so a later setResultCode() or reset() does not change an
    // answer already queued.
    foundation::Queue::main().async([callback = std::move(callback), call = std::move(call),
                                        code = m_resultCode] { callback(code, call.tags, call.alias); });
}

void PushClient::registerForRemoteNotificationTypes(int types)
{
    ServiceCalls::record(
        { "push", "registerForRemoteNotificationTypes", { { "types", std::to_string(types) } } });
}

void PushClient::setup(const foundation::Value& launchOptions, const std::string& appKey,
    const std::string& channel, bool production)
{
    ServiceCalls::record({ "push", "setup",
        { { "launchOptions", launchOptions.is_null() ? "" : launchOptions.dump() }, { "appKey", appKey },
            { "channel", channel }, { "production", production ? "1" : "0" } } });
}

void PushClient::registerDeviceToken(const std::string& token)
{
    ServiceCalls::record({ "push", "registerDeviceToken", { { "token", token } } });
}

void PushClient::handleRemoteNotification(const foundation::Value& payload) { m_handled.push_back(payload); }

bool PushClient::send(const foundation::Value& payload, bool withFetchHandler)
{
    if (!m_receiver)
        return false;
    // Calls a copy, so the receiver may install another one or call reset() without destroying the
    // function that is running.
    auto receiver = m_receiver;
    receiver(payload, withFetchHandler);
    return true;
}

void PushClient::reset()
{
    // Clears this object's state only; entries already in ServiceCalls stay.
    m_calls.clear();
    m_resultCode = 0;
    m_handled.clear();
    m_badge = 0;
    m_receiver = nullptr;
}

} // namespace services
