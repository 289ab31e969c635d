/*
 * Keeps a text and its attribute runs in step: construction makes one run, setting attributes
 * rebuilds the run list, and cutting copies the overlapping parts. Lookup is a binary search and
 * needs the runs sorted, which the rebuild keeps by pushing pieces from left to right. Empty text
 * has no runs.
 */
#include "platform/text/AttributedString.h"

#include <algorithm>

namespace text {

namespace {
    const Attributes& defaultAttributes()
    {
        static const Attributes attributes;
        return attributes;
    }
}

AttributedString::AttributedString(std::u16string string, const Attributes& attributes)
    : m_string(std::move(string))
{
    if (!m_string.empty())
        m_runs.push_back({ { 0, length() }, attributes });
}

void AttributedString::setAttributes(const Attributes& attributes, Range range)
{
    std::int64_t start = std::clamp<std::int64_t>(range.location, 0, length());
    std::int64_t end = std::clamp<std::int64_t>(range.location + range.length, start, length());
    if (start == end)
        return;
    // Pieces before the range, the new run, pieces after it.
    std::vector<Run> runs;
    // A run that encloses the range leaves a piece on each side: [0, 10) set over [3, 5) becomes
    // [0, 3), [3, 5) and [5, 10), two runs more than before.
    runs.reserve(m_runs.size() + 2);
    for (const Run& run : m_runs)
        if (run.range.location < start)
            runs.push_back({ { run.range.location, std::min(run.range.end(), start) - run.range.location },
                run.attributes });
    runs.push_back({ { start, end - start }, attributes });
    for (const Run& run : m_runs)
        if (run.range.end() > end) {
            std::int64_t from = std::max(run.range.location, end);
            runs.push_back({ { from, run.range.end() - from }, run.attributes });
        }
    m_runs = std::move(runs);
}

const Attributes& AttributedString::attributesAt(std::int64_t index) const
{
    // Finds the first run that starts after the index, so the one before it holds the index; past
    // the end that is the last run.
    auto it = std::upper_bound(m_runs.begin(), m_runs.end(), index,
        [](std::int64_t value, const Run& run) { return value < run.range.location; });
    if (it == m_runs.begin())
        return defaultAttributes();
    return std::prev(it)->attributes;
}

AttributedString AttributedString::substring(Range range) const
{
    std::int64_t start = std::clamp<std::int64_t>(range.location, 0, length());
    std::int64_t end = std::clamp<std::int64_t>(range.location + range.length, start, length());
    AttributedString result;
    result.m_string = m_string.substr(start, end - start);
    for (const Run& run : m_runs) {
        // Runs outside the range give from >= to and drop out.
        std::int64_t from = std::max(run.range.location, start);
        std::int64_t to = std::min(run.range.end(), end);
        if (from < to)
            result.m_runs.push_back({ { from - start, to - from }, run.attributes });
    }
    return result;
}

} // namespace text
