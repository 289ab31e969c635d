// Model declares the entities of the object store: their names, typed and
// nullable attributes with defaults, and the record class made for each row.
// The SQLite schema is derived from it and only ever grows: opening a file
// made by an older model adds the missing tables and columns in place, and a
// file made by a newer model is left alone.
#pragma once

#include "platform/foundation/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace store {

using foundation::Value;

// Dates are stored as seconds since 1970 (a floating value).
enum class AttributeType { String, Integer, Double, Boolean, Date };

struct Attribute {
    std::string name;
    AttributeType type = AttributeType::String;
    Value defaultValue = nullptr; // given to every new object; null means unset
    bool optional = true; // a non-optional attribute must be set before a save
    bool indexed = false; // lookups by this attribute get an index in the file
    // A cookie, a token: a save that deletes its row or replaces its value
    // empties the WAL, so no copy of the old value stays in any file.
    bool secret = false;
};

class Object;
class Entity;
using ObjectFactory = std::function<std::shared_ptr<Object>(const Entity&)>;

class Entity {
public:
    Entity(std::string name, std::vector<Attribute> attributes, ObjectFactory factory = {});

    const std::string& name() const { return m_name; }
    const std::vector<Attribute>& attributes() const { return m_attributes; }
    std::optional<std::size_t> indexOf(std::string_view attributeName) const;
    const Attribute* attribute(std::string_view attributeName) const;
    // A new, unregistered object of this entity's record class with the defaults set.
    std::shared_ptr<Object> makeObject() const;

private:
    std::string m_name;
    std::vector<Attribute> m_attributes;
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view> {}(name); }
    };
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> m_index;
    ObjectFactory m_factory;
};

class Model {
public:
    // The model's version, stamped into every file it opens. Raise it whenever
    // entities or attributes change; an older model refuses a newer file.
    int version() const { return m_version; }
    void setVersion(int version) { m_version = version; }
    // Entity names must be unique; a second entity of the same name is ignored.
    const Entity& addEntity(Entity entity);
    const Entity* entity(std::string_view name) const;
    const std::vector<std::unique_ptr<Entity>>& entities() const { return m_entities; }

private:
    std::vector<std::unique_ptr<Entity>> m_entities;
    int m_version = 1;
};

// Brings a value into the form stored for an attribute type: numbers for
// Integer, Double, Boolean and Date, text for String; anything that does not
// convert becomes null.
Value coerce(AttributeType type, const Value& value);
// The same; a text for a String attribute is taken over instead of copied.
Value coerce(AttributeType type, Value&& value);

} // namespace store
