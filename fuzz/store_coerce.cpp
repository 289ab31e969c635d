// The object store's coercion of reply values to attribute types.
#include "platform/store/Model.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// Tries a container itself against the listed types before its members, and drops the results:
// only a crash or an escaping exception counts.
void coerceAll(const foundation::Value& value, int depth)
{
    using store::AttributeType;
    for (auto type : { AttributeType::String, AttributeType::Integer, AttributeType::Double,
             AttributeType::Boolean, AttributeType::Date })
        store::coerce(type, value);
    // For [[1]] the calls run at depths 0, 1 and 2; the number stops there as it is not
    // structured.
    if (depth > 8 || !value.is_structured())
        return;
    for (const auto& member : value)
        coerceAll(member, depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto value = foundation::Value::parse(text, nullptr, false);
    if (!value.is_discarded())
        coerceAll(value, 0);
    return 0;
}
