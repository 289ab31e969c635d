// LocalTextSlicer cuts the whole normalised text of a local text file into
// slices of kSliceLength UTF-16 units, the last one shorter. Slice n starts at
// n * kSliceLength; counts are whole numbers, so the last unit of any file
// lies in some slice.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class LocalTextSlicer {
public:
    static constexpr std::int64_t kSliceLength = 20000;

    // The number of slices of a text of `length` units: 0 for an empty text.
    static std::int64_t sliceCount(std::int64_t length);
    // The units of slice `slice`; nothing for a negative slice or one at or
    // past the end of the text.
    static std::optional<std::u16string> slice(const std::u16string& text, std::int64_t slice);
    // Where slice `slice` starts in the whole text.
    static std::int64_t sliceStart(std::int64_t slice) { return slice * kSliceLength; }
};
