/*
 * Counts and cuts the slices of a text held whole in memory.
 */
#include "reader/LocalTextSlicer.h"

std::int64_t LocalTextSlicer::sliceCount(std::int64_t length)
{
    // Rounds up: 20000 units make 1 slice, 20001 make 2.
    return length <= 0 ? 0 : (length + kSliceLength - 1) / kSliceLength;
}

std::optional<std::u16string> LocalTextSlicer::slice(const std::u16string& text, std::int64_t slice)
{
    if (slice < 0 || slice >= sliceCount(static_cast<std::int64_t>(text.size())))
        return std::nullopt;
    return text.substr(static_cast<std::size_t>(sliceStart(slice)), static_cast<std::size_t>(kSliceLength));
}
