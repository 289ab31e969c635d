// Text with attributes over ranges of UTF-16 code units. Runs always cover the
// whole text without gaps, in order; setting attributes over a range splits
// the runs it touches, so the last setting over a character wins.
#pragma once

#include "platform/text/Attributes.h"
#include "platform/text/Geometry.h"

#include <string>
#include <vector>

namespace text {

class AttributedString {
public:
    struct Run {
        Range range;
        Attributes attributes;
    };

    AttributedString() = default;
    explicit AttributedString(std::u16string string, const Attributes& attributes = {});

    const std::u16string& string() const { return m_string; }
    std::int64_t length() const { return static_cast<std::int64_t>(m_string.size()); }
    const std::vector<Run>& runs() const { return m_runs; }

    // Ranges are clamped to the text; an empty range changes nothing.
    void setAttributes(const Attributes& attributes, Range range);
    const Attributes& attributesAt(std::int64_t index) const;
    AttributedString substring(Range range) const;

private:
    std::u16string m_string;
    std::vector<Run> m_runs;
};

} // namespace text
