#include "platform/text/Framesetter.h"

namespace text {

Framesetter::Framesetter(AttributedString string)
    : m_string(std::move(string))
{
}

Frame Framesetter::createFrame(std::int64_t location, Rect rect)
{
    if (location < 0)
        location = 0;
    if (!m_layout || m_layout->width() != rect.width)
        m_layout = std::make_shared<const TextLayout>(m_string, rect.width);
    if (location == 0 || m_layout->lineStartingAt(location) >= 0 || location >= m_string.length())
        return Frame(m_layout, rect, std::min(location, m_string.length()), 0);
    // Not a line start of the whole text: lay out the rest on its own.
    auto rest = std::make_shared<const TextLayout>(
        m_string.substring({ location, m_string.length() - location }), rect.width);
    return Frame(rest, rect, 0, location);
}

} // namespace text
