// CrashReporter stands in for the outside crash reporter: it keeps its
// configuration and the user values it was given, and asks its delegate for
// the attachment text of a caught exception. It reports nothing anywhere.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace services {

class CrashReporter {
public:
    struct Config {
        int reportLogLevel = 0;
        bool blockMonitorEnable = false;
        std::string channel;
    };
    using AttachmentProvider = std::function<std::string()>;

    static void startWithAppId(const std::string& appId, const Config& config);
    static void setUserIdentifier(const std::string& identifier);
    static void setUserValue(const std::string& value, const std::string& key);
    static void setLoggerLevel(int level, bool consolePrint);
    static void setDelegate(AttachmentProvider provider);

    // What would go with a report of a caught exception: the delegate's text.
    static std::string attachmentForException();
    static std::string userIdentifier();
    static std::map<std::string, std::string> userValues();
    static void reset();
};

} // namespace services
