// PushClient stands in for the push-notification service's client: it keeps
// what it was asked to set (tags and alias) and answers each call with the
// result code a test or the host configured, after the current event. It sends
// nothing anywhere. Main thread only.
#pragma once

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

    const std::vector<Call>& calls() const { return m_calls; }
    void setResultCode(int code) { m_resultCode = code; }
    void reset();

private:
    PushClient() = default;
    void record(Call call, Callback callback);

    std::vector<Call> m_calls;
    int m_resultCode = 0;
};

} // namespace services
