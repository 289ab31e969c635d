/*
 * Lets the record managers work on the store by passing only a body: write() and read() each queue
 * it on a fresh child context and return, and only write() saves that child, which starts the
 * manager's save cascade towards the file. deleteAll() works in whichever context it is given and
 * leaves the saving to its caller.
 */
#include "bookdata/RecordAccess.h"

#include "bookdata/RCCoreDataManager.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/ValueReading.h"

using foundation::Value;

namespace records {

Value argument(const Id& text) { return text ? Value(*text) : Value(nullptr); }

double now() { return foundation::Date::now().timeIntervalSince1970; }

bool present(const Value& dictionary, const char* key)
{
    return foundation::ValueReading::member(dictionary, key);
}

void write(std::function<void(store::Context&)> body, std::function<void(bool saved)> done)
{
    auto context = RCCoreDataManager::temporaryChildContext();
    context->performBlock([context = context.get(), body = std::move(body), done = std::move(done)] {
        body(*context);
        store::Error error;
        bool saved = context->save(&error);
        // The failure is logged before done runs, and done runs after a failed save too.
        if (!saved)
            RCCoreDataManager::reportFailedSave(*context, error);
        if (done)
            done(saved);
    });
}

void read(std::function<void(store::Context&)> body)
{
    auto context = RCCoreDataManager::temporaryChildContext();
    context->performBlock([context = context.get(), body = std::move(body)] { body(*context); });
}

store::Context& mainContext() { return *RCCoreDataManager::defaultManager().managedObjectContext(); }

store::FetchRequest request(const char* entityName, const char* format, std::vector<Value> arguments)
{
    store::FetchRequest fetch(entityName);
    if (format)
        fetch.predicate = store::Predicate::format(format, std::move(arguments));
    return fetch;
}

void deleteAll(store::Context& context, store::FetchRequest fetch)
{
    // Deleting needs only the objects' identity, so their values are not loaded; a failed fetch
    // deletes nothing.
    fetch.includesPropertyValues = false;
    if (auto objects = context.fetch(fetch)) {
        for (auto& object : *objects)
            context.deleteObject(object);
    }
}

void writeDeletion(store::FetchRequest fetch)
{
    write([fetch = std::move(fetch)](store::Context& context) { deleteAll(context, fetch); });
}

void copyPresent(store::Object& record, const Value& dictionary, KeyMap keys)
{
    // A key that is missing or null leaves the attribute as it was, so a partial dictionary does
    // not clear stored values.
    for (const auto& [key, attribute] : keys) {
        if (const Value* value = foundation::ValueReading::member(dictionary, key))
            record.setValue(attribute, *value);
    }
}

} // namespace records
