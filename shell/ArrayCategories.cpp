/*
 * Looks up array elements as borrowed pointers; the section-and-row lookup is two single lookups
 * in a row.
 */
#include "shell/ArrayCategories.h"

const foundation::Value* ArrayCategories::safe1ObjectAtIndex(
    const foundation::Value& array, std::size_t index)
{
    if (!array.is_array() || index >= array.size() || array[index].is_null())
        return nullptr;
    // Points into the caller's array, so it lasts only while that array lives unchanged.
    return &array[index];
}

const foundation::Value* ArrayCategories::objectForKeyedSubscript(
    const foundation::Value& array, IndexPath path)
{
    const foundation::Value* section = safe1ObjectAtIndex(array, path.section);
    return section && section->is_array() ? safe1ObjectAtIndex(*section, path.row) : nullptr;
}
