// A service reply: JSON text read into a DUVOResponse and its records.
#include "bookdata/DUVOResponse.h"
#include "platform/foundation/ValueReading.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// Reads a value before testing its depth, so with the root at 0 a container at depth 9 is still
// read but not entered, which bounds the recursion on deeply nested input.
void readAll(const foundation::Value& value, int depth)
{
    foundation::ValueReading::integerValue(value);
    foundation::ValueReading::textValue(value);
    foundation::checkedInteger<std::int32_t>(value);
    foundation::checkedInteger<std::uint32_t>(value);
    if (depth > 8 || !value.is_structured())
        return;
    for (const auto& member : value)
        readAll(member, depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // With exceptions off, malformed JSON comes back as a discarded value instead of a throw that
    // would end the run.
    auto value = foundation::Value::parse(text, nullptr, false);
    if (value.is_discarded())
        return 0;
    DUVOResponse response(value);
    response.user();
    response.adModel();
    response.stringData();
    readAll(value, 0);
    return 0;
}
