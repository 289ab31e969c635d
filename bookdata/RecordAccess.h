// The steps the record managers share (namespace records): writing on a fresh
// child of the main context, building fetches with bound arguments, reading
// typed results and copying dictionary keys onto a record. Every write runs on
// the store's one writer queue, in the order the writes were asked for, so a
// find-or-insert inside one write sees every earlier write; readers that use
// mainContext() stay on the main queue.
#pragma once

#include "platform/foundation/Value.h"
#include "platform/store/Context.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace records {

using Id = std::optional<std::string>;
// Dictionary key and the record attribute it fills.
using KeyMap = std::span<const std::pair<const char*, const char*>>;

// A missing id becomes null, which matches no record.
foundation::Value argument(const Id& text);
// Seconds since 1970 on the run loop's clock.
double now();
// True when `dictionary` is an object holding a non-null value at `key`.
bool present(const foundation::Value& dictionary, const char* key);
// Runs `body` on a new private child of the main context, on the writer queue,
// then saves the child and hands `done` (also on the writer queue) whether the
// save succeeded; returns at once. A failed save is written to the crash
// reporter's log with its validation details; a write with nothing to save
// succeeds, unless there is no store at all.
void write(std::function<void(store::Context&)> body, std::function<void(bool saved)> done = nullptr);
// Runs `body` on a new private child of the main context, on the writer queue
// after every write asked for before it; saves nothing.
void read(std::function<void(store::Context&)> body);
store::Context& mainContext();
// No format fetches every record of the entity.
store::FetchRequest request(
    const char* entityName, const char* format, std::vector<foundation::Value> arguments);
// Deletes every match (fetched without values), without saving.
void deleteAll(store::Context& context, store::FetchRequest fetch);
// Deletes every match on a writer context and saves.
void writeDeletion(store::FetchRequest fetch);
// Sets each attribute whose key is present in `dictionary`.
void copyPresent(store::Object& record, const foundation::Value& dictionary, KeyMap keys);

// Empty when the fetch fails or finds nothing.
template <class Record>
std::vector<std::shared_ptr<Record>> fetchAll(store::Context& context, const store::FetchRequest& fetch)
{
    std::vector<std::shared_ptr<Record>> found;
    auto objects = context.fetch(fetch);
    if (!objects)
        return found;
    found.reserve(objects->size());
    for (auto& object : *objects)
        found.push_back(std::static_pointer_cast<Record>(object));
    return found;
}

template <class Record> std::shared_ptr<Record> first(store::Context& context, store::FetchRequest fetch)
{
    fetch.fetchLimit = 1;
    auto found = fetchAll<Record>(context, fetch);
    return found.empty() ? nullptr : found.front();
}

} // namespace records
