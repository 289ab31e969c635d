// RatingPrompt stands in for the outside rating-prompt kit: it counts the
// app's launches and, once the configured days and uses have passed since
// the first launch (and the remind period since the last reminder), asks its
// handler before prompting. Its own alert never exists here: a handler that
// answers false has shown the app's alert instead. State lives in user
// defaults. Main thread.
#pragma once

#include <functional>
#include <string>

namespace services {

class RatingPrompt {
public:
    struct Config {
        std::string bundleIdentifier;
        std::string appStoreId;
        std::string appVersion;
        bool onlyPromptIfLatestVersion = true;
        double daysUntilPrompt = 0;
        int usesUntilPrompt = 0;
        double remindPeriodDays = 0;
    };
    static constexpr const char* kFirstUseKey = "RatingPromptFirstUseDate";
    static constexpr const char* kUsesKey = "RatingPromptUses";
    static constexpr const char* kLastRemindedKey = "RatingPromptLastReminded";
    static constexpr const char* kRatedVersionKey = "RatingPromptRatedVersion";
    // Where the ratings page of the app is; "%s" becomes the store id.
    static constexpr const char* kRatingsPageSetting = "rating_page_url";
    static constexpr const char* kRatingsPageDefault = "https://apps.invalid/app/id%s?action=write-review";

    static void configure(const Config& config);
    // Asked before prompting; answering false keeps the kit's own alert away.
    static void setShouldPromptHandler(std::function<bool()> handler);
    // One use of the app; prompts when due (dates in seconds since 1970).
    static void applicationLaunched();
    static bool isDue();

    static void setLastReminded(double time);
    static void setRatedThisVersion();
    static bool ratedThisVersion();
    // The ratings page's address for the configured app.
    static std::string ratingsURL();
    static void reset();
};

} // namespace services
