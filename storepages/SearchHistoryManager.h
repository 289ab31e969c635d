// SearchHistoryManager keeps the words the user searched, one SearchHistory
// record per word in the object store, newest first. Writes run on the store's
// writer queue; reads are on the main context, on the main queue.
#pragma once

#include "platform/store/Object.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SearchHistoryManager {
public:
    static constexpr const char* kEntityName = "SearchHistory";
    static constexpr const char* kTitle = "title";
    static constexpr const char* kCreateDate = "createDate";
    // How many words the search page lists.
    static constexpr std::size_t kListedCount = 20;

    // Records the word in the background: an existing record of exactly that
    // word is dated now, else a new one is made.
    static void createSearchHistoryWithTitle(const std::string& title);
    // The first record of exactly that word, from the main context, or nullptr.
    static store::ObjectPtr getSearchHistoryByTitle(const std::string& title);
    // At most 20 records, newest first; empty when there are none.
    static std::vector<store::ObjectPtr> getAllSearchHistory();
    // Deletes every record in the background, then calls `complete` on the
    // writer queue; with no record nothing is saved and `complete` is not called.
    static void deleteAllSearchHistoryComplete(std::function<void()> complete);

    static std::string titleOf(const store::Object& record);
};
