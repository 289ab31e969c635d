#include "platform/services/PushClient.h"

#include "platform/foundation/Queue.h"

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
    foundation::Queue::main().async([callback = std::move(callback), call = std::move(call),
                                        code = m_resultCode] { callback(code, call.tags, call.alias); });
}

void PushClient::reset()
{
    m_calls.clear();
    m_resultCode = 0;
}

} // namespace services
