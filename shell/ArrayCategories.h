// ArrayCategories read JSON arrays without failing: an index past the end and
// a null element (the null marker) both read as nothing, and an array of
// arrays (sections of rows) can be read by section and row.
#pragma once

#include "platform/foundation/Value.h"

#include <cstddef>

class ArrayCategories {
public:
    struct IndexPath {
        std::size_t section = 0;
        std::size_t row = 0;
    };
    // The element, or nullptr when the index is not below the count, the
    // element is null, or `array` is not an array.
    static const foundation::Value* safe1ObjectAtIndex(const foundation::Value& array, std::size_t index);
    static const foundation::Value* objectAtIndexedSubscript2(
        const foundation::Value& array, std::size_t index)
    {
        return safe1ObjectAtIndex(array, index);
    }
    // The row of the section, when the section is an array; else nullptr.
    static const foundation::Value* objectForKeyedSubscript(const foundation::Value& array, IndexPath path);
};
