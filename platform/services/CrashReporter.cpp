/*
 * Holds the user identifier, user values and delegate in one function-local state, which the
 * getters read back. The configuration and user data are also passed to ServiceCalls as text, with
 * flags written as "1" or "0".
 */
#include "platform/services/CrashReporter.h"

#include "platform/services/ServiceCalls.h"

namespace services {

namespace {
    struct State {
        std::string identifier;
        std::map<std::string, std::string> values;
        CrashReporter::AttachmentProvider provider;
    };
    State& state()
    {
        static State s;
        return s;
    }
} // namespace

void CrashReporter::startWithAppId(const std::string& appId, const Config& config)
{
    ServiceCalls::record({ "crash", "startWithAppId",
        { { "appId", appId }, { "reportLogLevel", std::to_string(config.reportLogLevel) },
            { "blockMonitorEnable", config.blockMonitorEnable ? "1" : "0" },
            { "channel", config.channel } } });
}

void CrashReporter::setUserIdentifier(const std::string& identifier)
{
    state().identifier = identifier;
    ServiceCalls::record({ "crash", "setUserIdentifier", { { "identifier", identifier } } });
}

void CrashReporter::setUserValue(const std::string& value, const std::string& key)
{
    // A repeated key replaces its value: "a" and then "b" under one key leave "b" here, while both
    // calls go to ServiceCalls.
    state().values[key] = value;
    ServiceCalls::record({ "crash", "setUserValue", { { "key", key }, { "value", value } } });
}

void CrashReporter::setLoggerLevel(int level, bool consolePrint)
{
    ServiceCalls::record({ "crash", "setLoggerLevel",
        { { "level", std::to_string(level) }, { "consolePrint", consolePrint ? "1" : "0" } } });
}

void CrashReporter::setDelegate(AttachmentProvider provider) { state().provider = std::move(provider); }

std::string CrashReporter::attachmentForException()
{
    // Calling an empty std::function throws, so having no delegate gives empty text instead.
    return state().provider ? state().provider() : std::string();
}

std::string CrashReporter::userIdentifier() { return state().identifier; }

std::map<std::string, std::string> CrashReporter::userValues() { return state().values; }

// Drops identifier, values and delegate together; calls already passed to ServiceCalls are not
// touched.
void CrashReporter::reset() { state() = {}; }

} // namespace services
