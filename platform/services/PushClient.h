// PushClient stands in for the push-notification service's client: it keeps
// what it was asked to set (tags and alias) and answers each call with the
// result code a test or the host configured, after the current event. It sends
// nothing anywhere. It also stands in for the system's delivery of remote
// notifications: the app installs a receiver, and a test or the tour hands a
// payload to it with send(). Main thread only.
#pragma once

#include "platform/foundation/Value.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace services {

class PushClient {
public:
    using Tags = std::optional<std::set<std::string>>;
    using Alias = std::optional<std::string>;
    // Result code (0 for success), then the tags and alias as they were set.
    using Callback = std::function<void(int, const Tags&, const Alias&)>;

    struct Call {
        Tags tags; // nothing: "no tags" was passed
        Alias alias; // nothing: "no alias" was passed
    };

    static PushClient& shared();

    void setTags(Tags tags, Alias alias, Callback callback);
    void setTags(Tags tags, Callback callback);
    void setAlias(Alias alias, Callback callback);

    // Registration and set-up at start: recorded, never sent.
    void registerForRemoteNotificationTypes(int types);
    void setup(const foundation::Value& launchOptions, const std::string& appKey, const std::string& channel,
        bool production);
    void registerDeviceToken(const std::string& token);
    // A payload the app received, handed on to the client.
    void handleRemoteNotification(const foundation::Value& payload);
    const std::vector<foundation::Value>& handledPayloads() const { return m_handled; }
    void setBadge(int badge) { m_badge = badge; }
    int badge() const { return m_badge; }

    // The system's delivery: the receiver gets each payload sent, with
    // whether the callback carries a fetch completion handler.
    using Receiver = std::function<void(const foundation::Value& payload, bool withFetchHandler)>;
    void setReceiver(Receiver receiver) { m_receiver = std::move(receiver); }
    // Answers false when no receiver is installed.
    bool send(const foundation::Value& payload, bool withFetchHandler = false);

    const std::vector<Call>& calls() const { return m_calls; }
    void setResultCode(int code) { m_resultCode = code; }
    void reset();

private:
    PushClient() = default;
    void record(Call call, Callback callback);

    std::vector<Call> m_calls;
    int m_resultCode = 0;
    std::vector<foundation::Value> m_handled;
    int m_badge = 0;
    Receiver m_receiver;
};

} // namespace services
