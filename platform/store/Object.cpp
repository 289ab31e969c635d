/*
 * Reads and changes the values of one row, filling them as late as possible. Reads and writes both
 * turn the name into a position, load a pending fault, then make sure the value slots exist. The
 * first change to an object that is not newly inserted is reported to its context.
 */
#include "platform/store/Object.h"

#include "platform/store/Context.h"

#include <utility>

namespace store {

namespace {
    const Value& nullValue()
    {
        static const Value null = nullptr;
        return null;
    }
}

Object::Object(const Entity& entity)
    : m_entity(&entity)
{
}

void Object::ensureValues() const
{
    const auto& attributes = m_entity->attributes();
    // The size doubles as the sign that the values exist; filling them again would overwrite what
    // was set.
    if (m_values.size() == attributes.size())
        return;
    m_values.resize(attributes.size());
    for (std::size_t i = 0; i < m_values.size(); ++i)
        m_values[i] = attributes[i].defaultValue;
}

const Value& Object::value(std::string_view key) const
{
    auto index = m_entity->indexOf(key);
    if (!index)
        return nullValue();
    fireFault();
    ensureValues();
    return m_values[*index];
}

void Object::setValue(std::string_view key, Value value)
{
    auto index = m_entity->indexOf(key);
    if (!index || m_deleted)
        return;
    // The fault must load before the write, since loading resets every slot and would wipe out the
    // new value.
    fireFault();
    ensureValues();
    m_values[*index] = coerce(m_entity->attributes()[*index].type, std::move(value));
    markChanged(*index);
}

void Object::markChanged(std::size_t index)
{
    if (m_changed.size() != m_values.size())
        m_changed.resize(m_values.size(), false);
    m_changed[index] = true;
    bool first = !m_anyChanged;
    m_anyChanged = true;
    // Later changes only mark their attribute, as the context has already been told.
    if (first && !m_inserted) {
        if (auto context = m_context.lock())
            context->objectDidChange(shared_from_this());
    }
}

bool Object::hasChanges() const { return m_inserted || m_deleted || m_anyChanged; }

void Object::fireFault() const
{
    if (!m_fault)
        return;
    // Cleared before the context is called, so reading a value during loading does not start
    // another load.
    m_fault = false;
    // Full-size null slots also keep ensureValues from putting defaults into a saved row.
    m_values.assign(m_entity->attributes().size(), nullptr);
    if (auto context = m_context.lock())
        context->fulfillFault(const_cast<Object&>(*this));
}

std::optional<std::string> Object::stringValue(std::string_view key) const
{
    const Value& v = value(key);
    if (v.is_string())
        return v.get<std::string>();
    return std::nullopt;
}

std::optional<std::int64_t> Object::integerValue(std::string_view key) const
{
    const Value& v = value(key);
    if (v.is_number())
        return foundation::checkedInteger<std::int64_t>(v);
    if (v.is_boolean())
        return v.get<bool>() ? 1 : 0;
    return std::nullopt;
}

std::optional<double> Object::doubleValue(std::string_view key) const
{
    const Value& v = value(key);
    if (v.is_number())
        return v.get<double>();
    return std::nullopt;
}

} // namespace store
