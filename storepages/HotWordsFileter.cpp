/*
 * Keeps the hot search words in the user defaults and hands them out in random order with matching
 * colours. refreshHotWords() replaces the stored list from the network, while the random methods
 * read only what is stored, so they answer at once and work without a connection.
 */
#include "storepages/HotWordsFileter.h"

#include "bookdata/DUVOMKNetworkAPIClient.h"
#include "bookdata/DUVORequest.h"
#include "bookdata/DUVOResponse.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/UserDefaults.h"

#include <cmath>

using foundation::Value;

void HotWordsFileter::refreshHotWordsEveryDay()
{
    auto& defaults = foundation::UserDefaults::standard();
    const auto now = foundation::Date::now();
    const auto last = defaults.dateForKey(kRefreshTimeKey);
    // Due when no time is stored or the stored one is at least kRefreshInterval away. Taking the
    // absolute value also covers a stored time far in the future, as after the clock was set back.
    if (!last || std::fabs(now.timeIntervalSince(*last)) >= kRefreshInterval)
        refreshHotWords(nullptr);
    defaults.setDate(kRefreshTimeKey, now);
}

void HotWordsFileter::refreshHotWords(Completion completion)
{
    auto request = DUVORequest::searchHotWords();
    request->setParamDic(nullptr);
    DUVOMKNetworkAPIClient::sharedClient().startPublicRequest(
        request, [completion = std::move(completion)](std::shared_ptr<DUVOResponse> response) {
            // On failure the stored words are left alone, so the earlier list stays usable.
            if (!response || response->retCode() != 1) {
                if (completion)
                    completion(false);
                return;
            }
            Value words = Value::array();
            const Value* reply = response->objectData();
            if (reply && reply->contains("data") && (*reply)["data"].is_array()) {
                for (const auto& item : (*reply)["data"]) {
                    if (!item.is_object() || !item.contains("hot") || item["hot"].is_null())
                        continue;
                    // Only texts can be shown as tags; anything else counts as missing.
                    if (item["hot"].is_string())
                        words.push_back(item["hot"]);
                }
            }
            auto& defaults = foundation::UserDefaults::standard();
            // Stored before the completion runs, so the caller can read the new words inside it. A
            // successful reply without usable words stores an empty list.
            defaults.setArray(kHotWordsKey, words);
            if (completion)
                completion(true);
        });
}

std::vector<std::string> HotWordsFileter::storedHotWords()
{
    std::vector<std::string> words;
    auto stored = foundation::UserDefaults::standard().arrayForKey(kHotWordsKey);
    if (!stored || !stored->is_array())
        return words;
    for (const auto& word : *stored) {
        if (word.is_string())
            words.push_back(word.get<std::string>());
    }
    return words;
}

const std::vector<ui::Color>& HotWordsFileter::palette()
{
    static const std::vector<ui::Color> colors = { ui::Color::rgb(151, 207, 202),
        ui::Color::rgb(168, 198, 230), ui::Color::rgb(247, 159, 132), ui::Color::rgb(203, 211, 135) };
    return colors;
}

std::mt19937& HotWordsFileter::random()
{
    // Each thread gets its own generator, seeded once, because a shared std::mt19937 must not be
    // used from several threads without locking.
    thread_local std::mt19937 generator { std::random_device {}() };
    return generator;
}

std::vector<std::string> HotWordsFileter::randomHotWords()
{
    std::vector<std::string> pool = storedHotWords();
    std::vector<std::string> shuffled;
    shuffled.reserve(pool.size());
    // Draws without putting back, so each stored entry comes out exactly once. From a, b, c an
    // index of 1 takes b and leaves a, c. The loop test also keeps pool.size() - 1 from wrapping
    // below zero.
    while (!pool.empty()) {
        std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
        const std::size_t index = pick(random());
        shuffled.push_back(std::move(pool[index]));
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(index));
    }
    return shuffled;
}

std::vector<ui::Color> HotWordsFileter::randomHotWordsColors()
{
    const std::size_t count = storedHotWords().size();
    std::vector<ui::Color> colors;
    colors.reserve(count);
    std::uniform_int_distribution<std::size_t> pick(0, palette().size() - 1);
    // One past the last index, 4 for the four colours, which no draw can give, so the first colour
    // is unrestricted.
    std::size_t previous = palette().size();
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t chosen = pick(random());
        // Draws again until the colour differs from its neighbour: after index 2 another 2 is
        // rejected and 0 accepted. The palette needs at least two colours, or this loop would
        // never end.
        while (chosen == previous)
            chosen = pick(random());
        colors.push_back(palette()[chosen]);
        previous = chosen;
    }
    return colors;
}
