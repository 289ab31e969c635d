// HotWordsFileter keeps the book service's hot search words in the user
// defaults ("HotWords"), refreshes them when the last daily check
// ("HotWordsRefreshTime") is at least 24 hours old, and hands the search page
// the words in a random order with random tag colours (no two neighbours
// alike). It holds no state of its own.
#pragma once

#include "platform/ui/Color.h"

#include <functional>
#include <random>
#include <string>
#include <vector>

class HotWordsFileter {
public:
    static constexpr const char* kHotWordsKey = "HotWords";
    static constexpr const char* kRefreshTimeKey = "HotWordsRefreshTime";
    static constexpr double kRefreshInterval = 86400;

    using Completion = std::function<void(bool success)>;

    // Refreshes when the previous check is absent or 24 hours or more away
    // (either way); stores the time of this check in every case.
    void refreshHotWordsEveryDay();
    // Fetches the words; a successful reply replaces the stored list, even
    // with an empty one. `completion` (may be empty) runs on the main queue.
    void refreshHotWords(Completion completion);
    std::vector<std::string> randomHotWords();
    std::vector<ui::Color> randomHotWordsColors();

    // The stored words in the service's order.
    static std::vector<std::string> storedHotWords();
    // The four tag colours, in palette order.
    static const std::vector<ui::Color>& palette();

private:
    std::mt19937& random();
};
