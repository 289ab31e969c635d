/*
 * Defines how attributes are found and how values take the form a column stores. An entity coerces
 * its defaults and indexes its attribute names once, on construction; later lookups turn a name
 * into a position in the attribute list, and objects use the same position for their values. The
 * model finds entities by a plain search. Conversion reports no errors: a value that does not fit
 * its type becomes null.
 */
#include "platform/store/Model.h"

#include "platform/store/Object.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace store {

Entity::Entity(std::string name, std::vector<Attribute> attributes, ObjectFactory factory)
    : m_name(std::move(name))
    , m_attributes(std::move(attributes))
    , m_factory(std::move(factory))
{
    for (std::size_t i = 0; i < m_attributes.size(); ++i) {
        // Defaults take the same form as values set later, so a Boolean default of true is held as
        // 1 and objects can copy it as it is.
        m_attributes[i].defaultValue = coerce(m_attributes[i].type, m_attributes[i].defaultValue);
        // A repeated name keeps its first position, because emplace does not replace an entry.
        m_index.emplace(m_attributes[i].name, i);
    }
}

std::optional<std::size_t> Entity::indexOf(std::string_view attributeName) const
{
    auto it = m_index.find(attributeName);
    if (it == m_index.end())
        return std::nullopt;
    return it->second;
}

const Attribute* Entity::attribute(std::string_view attributeName) const
{
    auto index = indexOf(attributeName);
    return index ? &m_attributes[*index] : nullptr;
}

std::shared_ptr<Object> Entity::makeObject() const
{
    // The object keeps a pointer to this entity, so the entity must outlive it.
    auto object = m_factory ? m_factory(*this) : std::make_shared<Object>(*this);
    return object;
}

const Entity& Model::addEntity(Entity entity)
{
    if (auto* existing = this->entity(entity.name()))
        return *existing;
    // Each entity has its own allocation, so references returned earlier stay valid when the
    // vector grows.
    m_entities.push_back(std::make_unique<Entity>(std::move(entity)));
    return *m_entities.back();
}

const Entity* Model::entity(std::string_view name) const
{
    for (const auto& entity : m_entities) {
        if (entity->name() == name)
            return entity.get();
    }
    return nullptr;
}

namespace {

    // Leading spaces are skipped, but the rest must be a number to its last character: " 12" gives
    // 12, while "12 " and "12kg" give nothing.
    std::optional<double> parseNumber(const std::string& text)
    {
        double number = 0;
        const char* begin = text.data();
        const char* end = begin + text.size();
        while (begin < end && *begin == ' ')
            ++begin;
        auto [ptr, ec] = std::from_chars(begin, end, number);
        if (ec != std::errc() || ptr != end || ptr == begin)
            return std::nullopt;
        return number;
    }

    std::string integerText(const Value& value)
    {
        // An unsigned value above the signed maximum would turn negative if read as a signed one.
        if (value.is_number_unsigned())
            return std::to_string(value.get<std::uint64_t>());
        return std::to_string(value.get<std::int64_t>());
    }

} // namespace

Value coerce(AttributeType type, const Value& value)
{
    if (value.is_null())
        return nullptr;
    switch (type) {
    case AttributeType::String:
        if (value.is_string())
            return value;
        if (value.is_number_integer())
            return integerText(value);
        if (value.is_number_float()) {
            double number = value.get<double>();
            // Whole numbers lose their fraction, so 42.0 becomes "42", while 0.5 goes to dump. The
            // bound keeps the cast within the range of long long.
            if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15)
                return std::to_string(static_cast<long long>(number));
            return value.dump();
        }
        return nullptr;
    case AttributeType::Integer:
    case AttributeType::Boolean: {
        // A number out of the 64-bit range is no number, like a non-numeric text.
        std::optional<std::int64_t> integer;
        if (value.is_boolean())
            integer = value.get<bool>() ? 1 : 0;
        else if (value.is_number())
            integer = foundation::checkedInteger<std::int64_t>(value);
        else if (value.is_string()) {
            if (auto number = parseNumber(value.get<std::string>()))
                integer = foundation::checkedInteger<std::int64_t>(*number);
        }
        if (!integer)
            return nullptr;
        if (type == AttributeType::Boolean)
            return *integer != 0 ? 1 : 0;
        return *integer;
    }
    case AttributeType::Double:
    case AttributeType::Date:
        if (value.is_boolean())
            return value.get<bool>() ? 1.0 : 0.0;
        if (value.is_number())
            return value.get<double>();
        if (value.is_string()) {
            if (auto number = parseNumber(value.get<std::string>()))
                return *number;
        }
        return nullptr;
    }
    return nullptr;
}

Value coerce(AttributeType type, Value&& value)
{
    // Only text gains from a move; other values take the copying overload.
    if (type == AttributeType::String && value.is_string())
        return std::move(value);
    return coerce(type, std::as_const(value));
}

} // namespace store
