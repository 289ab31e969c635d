/*
 * Stores search words as records in the object store and reads them back. Lookups by word share
 * one request builder, so the check made before a save and the reader match words in the same way.
 * Saving and deleting run in blocks handed to another context, while the reads use the main one,
 * so a read straight after a save may not show the new word yet.
 */
#include "storepages/SearchHistoryManager.h"

#include "bookdata/RCCoreDataManager.h"
#include "bookdata/RecordAccess.h"

#include "platform/foundation/Date.h"

namespace {

store::FetchRequest byTitle(const std::string& title)
{
    // The word is bound as an argument, not pasted into the format, so quotes in it stay part of
    // the value.
    auto fetch = records::request(SearchHistoryManager::kEntityName, "title = %@", { title });
    fetch.fetchLimit = 1;
    return fetch;
}

} // namespace

void SearchHistoryManager::createSearchHistoryWithTitle(const std::string& title)
{
    records::write([title](store::Context& context) {
        const double now = foundation::Date::now().timeIntervalSince1970;
        // Every word is looked up, the empty one too, so each keeps one record.
        if (auto found = records::first<store::Object>(context, byTitle(title))) {
            found->setValue(kCreateDate, now);
            return;
        }
        auto record = context.insertObject(kEntityName);
        if (!record)
            return; // no store to write to
        record->setValue(kTitle, title);
        record->setValue(kCreateDate, now);
    });
}

store::ObjectPtr SearchHistoryManager::getSearchHistoryByTitle(const std::string& title)
{
    return records::first<store::Object>(records::mainContext(), byTitle(title));
}

std::vector<store::ObjectPtr> SearchHistoryManager::getAllSearchHistory()
{
    store::FetchRequest fetch(kEntityName);
    // False sorts descending, so the limit cuts off the oldest words, not the newest.
    fetch.sortDescriptor = store::SortDescriptor { kCreateDate, false };
    fetch.fetchLimit = kListedCount;
    return records::fetchAll<store::Object>(records::mainContext(), fetch);
}

void SearchHistoryManager::deleteAllSearchHistoryComplete(std::function<void()> complete)
{
    auto context = RCCoreDataManager::temporaryChildContext();
    context->performBlock([context, complete = std::move(complete)] {
        auto found = context->fetch(store::FetchRequest(kEntityName));
        if (!found || found->empty())
            return;
        for (const auto& record : *found)
            context->deleteObject(record);
        // A failed save is reported and `complete` still runs, so its call is no proof that the
        // records are gone.
        store::Error error;
        if (!context->save(&error))
            RCCoreDataManager::reportFailedSave(*context, error);
        if (complete)
            complete();
    });
}

std::string SearchHistoryManager::titleOf(const store::Object& record)
{
    return record.stringValue(kTitle).value_or("");
}
