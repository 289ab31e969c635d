/*
 * Counts launches and decides when to ask for a rating. The configuration and handler live in
 * process memory, while the first use, use count, last reminder and rated version are kept in user
 * defaults. A launch updates the stored values, then runs the due test and calls the handler if it
 * passes. configure() has to come before that, since the test uses its limits and version.
 */
#include "platform/services/RatingPrompt.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/ServiceCalls.h"

namespace services {

namespace {
    struct PromptState {
        RatingPrompt::Config config;
        std::function<bool()> handler;
    };
    PromptState& promptState()
    {
        static PromptState s;
        return s;
    }
    foundation::UserDefaults& defaults() { return foundation::UserDefaults::standard(); }
} // namespace

void RatingPrompt::configure(const Config& config)
{
    promptState().config = config;
    // Days are cut to whole numbers for the record only: 1.5 is noted as 1, while isDue() works
    // with 1.5.
    ServiceCalls::record({ "rating", "configure",
        { { "bundleIdentifier", config.bundleIdentifier }, { "appStoreId", config.appStoreId },
            { "onlyPromptIfLatestVersion", config.onlyPromptIfLatestVersion ? "1" : "0" },
            { "daysUntilPrompt", std::to_string(int(config.daysUntilPrompt)) },
            { "usesUntilPrompt", std::to_string(config.usesUntilPrompt) },
            { "remindPeriodDays", std::to_string(int(config.remindPeriodDays)) } } });
}

void RatingPrompt::setShouldPromptHandler(std::function<bool()> handler)
{
    promptState().handler = std::move(handler);
}

bool RatingPrompt::isDue()
{
    const auto& config = promptState().config;
    if (ratedThisVersion())
        return false;
    double now = foundation::Date::now().timeIntervalSince1970;
    double first = defaults().doubleForKey(kFirstUseKey);
    // Days become seconds: with 3 days and a first use at 1000000, the answer stays false until
    // 1259200.
    if (now - first < config.daysUntilPrompt * 86400)
        return false;
    if (defaults().integerForKey(kUsesKey) < config.usesUntilPrompt)
        return false;
    double reminded = defaults().doubleForKey(kLastRemindedKey);
    // A reminder time of zero or less imposes no wait.
    return reminded <= 0 || now - reminded >= config.remindPeriodDays * 86400;
}

void RatingPrompt::applicationLaunched()
{
    if (!defaults().objectForKey(kFirstUseKey))
        defaults().setDouble(kFirstUseKey, foundation::Date::now().timeIntervalSince1970);
    // Counted before the test, so this launch is included: with usesUntilPrompt at 5, a count of 4
    // becomes 5 and passes.
    defaults().setInteger(kUsesKey, defaults().integerForKey(kUsesKey) + 1);
    if (isDue() && promptState().handler)
        promptState().handler();
}

void RatingPrompt::setLastReminded(double time) { defaults().setDouble(kLastRemindedKey, time); }

void RatingPrompt::setRatedThisVersion()
{
    // Stores the version itself, so the mark stops matching once another version is configured.
    defaults().setString(kRatedVersionKey, promptState().config.appVersion);
}

bool RatingPrompt::ratedThisVersion()
{
    auto rated = defaults().stringForKey(kRatedVersionKey);
    return rated && *rated == promptState().config.appVersion;
}

std::string RatingPrompt::ratingsURL()
{
    std::string pattern = foundation::Settings::shared().string(kRatingsPageSetting, kRatingsPageDefault);
    auto at = pattern.find("%s");
    // Just the first marker is replaced: "id%s" with store id 42 becomes "id42". A pattern without
    // one is returned unchanged.
    if (at != std::string::npos)
        pattern.replace(at, 2, promptState().config.appStoreId);
    return pattern;
}

// Leaves user defaults alone, so counts and dates survive.
void RatingPrompt::reset() { promptState() = {}; }

} // namespace services
