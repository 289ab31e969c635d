// Analytics stands in for the outside analytics service's client. It only
// records: each event is written to the log at debug level and kept by the
// recorders alive at that moment. Nothing leaves the machine.
#pragma once

#include <string>
#include <vector>

namespace services {

class Analytics {
public:
    static void event(const std::string& eventId);
    // Configuration at start, recorded in ServiceCalls ("analytics").
    static void setCrashReportEnabled(bool enabled);
    static void startWithAppkey(const std::string& appKey, int reportPolicy, const std::string& channelId);
    static void setAppVersion(const std::string& version);

    // Keeps the events sent while it lives, oldest first; any thread.
    class Recorder {
    public:
        Recorder();
        ~Recorder();
        Recorder(const Recorder&) = delete;
        Recorder& operator=(const Recorder&) = delete;

        std::vector<std::string> events() const;

    private:
        friend class Analytics;
        std::vector<std::string> m_events;
    };
};

} // namespace services
