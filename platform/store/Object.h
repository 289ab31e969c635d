// Object is one row of an entity as a context sees it: typed values by
// attribute, plus what the context needs to save it (its row id, its changed
// attributes, whether it is inserted or deleted). An object belongs to one
// context and is used only on that context's queue.
#pragma once

#include "platform/store/Model.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace store {

class Context;

class Object : public std::enable_shared_from_this<Object> {
public:
    explicit Object(const Entity& entity);
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const Entity& entity() const { return *m_entity; }
    // The row id in the file; 0 until the object has been saved.
    std::int64_t objectID() const { return m_id; }

    // Unknown attribute names read as null and are not written.
    const Value& value(std::string_view key) const;
    void setValue(std::string_view key, Value value);

    std::optional<std::string> stringValue(std::string_view key) const;
    std::optional<std::int64_t> integerValue(std::string_view key) const;
    std::optional<double> doubleValue(std::string_view key) const;

    bool isInserted() const { return m_inserted; }
    bool isDeleted() const { return m_deleted; }
    bool hasChanges() const;

private:
    friend class Context;
    friend class Coordinator;

    void fireFault() const;
    // Values are made on first use, so objects fetched only to be deleted stay small.
    void ensureValues() const;
    void markChanged(std::size_t index);

    const Entity* m_entity;
    std::int64_t m_id = 0;
    mutable std::vector<Value> m_values;
    std::vector<bool> m_changed;
    bool m_anyChanged = false;
    bool m_inserted = false;
    bool m_deleted = false;
    mutable bool m_fault = false; // values not loaded yet
    std::weak_ptr<Context> m_context;
};

using ObjectPtr = std::shared_ptr<Object>;

} // namespace store
