// LocalTextSlicer is the rule a local text file's whole normalised text is
// cut into slices by: kSliceLength UTF-16 units each, the last one shorter,
// except that a cut never splits a surrogate pair: it moves one unit back,
// and that slice is one unit shorter. A text without characters outside the
// basic plane is cut every kSliceLength units.
#pragma once

#include <cstdint>

class LocalTextSlicer {
public:
    static constexpr std::int64_t kSliceLength = 20000;

    // Where the slice after one that starts at `start` starts, given the units
    // either side of the plain cut at start + kSliceLength.
    static std::int64_t nextSliceStart(std::int64_t start, char16_t before, char16_t after)
    {
        const bool splitsPair = before >= 0xD800 && before < 0xDC00 && after >= 0xDC00 && after < 0xE000;
        return start + kSliceLength - (splitsPair ? 1 : 0);
    }
    // Where slice `slice` starts in a text cut every kSliceLength units.
    static std::int64_t plainSliceStart(std::int64_t slice) { return slice * kSliceLength; }
};
