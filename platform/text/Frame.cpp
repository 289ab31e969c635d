/*
 * Cuts consecutive lines out of a finished layout and draws them at the rectangle's place. The
 * constructor finds the line at the start offset, counts the lines that fit, then records their
 * tops and baselines relative to the rectangle; drawing adds its origin. Adding offsetShift turns
 * the layout's offsets into offsets of the full text.
 */
#include "platform/text/Frame.h"

#include "platform/text/TypefaceContexts.h"

#include <pango/pangocairo.h>

namespace text {

namespace {
    // Pango units are 1/1024 point; rounding in the sums must not push out a
    // line that exactly fills the rectangle.
    constexpr double lineFitTolerance = 0.01;
}

Frame::Frame(
    std::shared_ptr<const TextLayout> layout, Rect rect, std::int64_t start, std::int64_t offsetShift)
    : m_layout(std::move(layout))
    , m_rect(rect)
{
    // The length stays zero if no line starts at `start` or the first line is too tall.
    m_visibleRange = { start + offsetShift, 0 };
    const auto& laidLines = m_layout->lines();
    std::int64_t index = m_layout->lineStartingAt(start);
    if (index < 0)
        return;
    // The lines that fit are counted first, so the frame's list is made once.
    auto advance = [](const LaidLine& laid) {
        return laid.height + laid.style.lineSpacing + (laid.endsParagraph ? laid.style.paragraphSpacing : 0);
    };
    const auto first = static_cast<std::size_t>(index);
    std::size_t end = first;
    for (double y = 0; end < laidLines.size(); ++end) {
        // Only the line's own height must fit, not the spacing after it: two lines of 20 with
        // spacing 5 need 45, not 50.
        if (y + laidLines[end].height > rect.height + lineFitTolerance)
            break;
        y += advance(laidLines[end]);
    }
    m_lines.reserve(end - first);
    double y = 0;
    for (std::size_t i = first; i < end; ++i) {
        const LaidLine& laid = laidLines[i];
        // The pointer to the laid line stays valid because m_layout keeps the layout alive.
        m_lines.push_back({ { laid.range.location + offsetShift, laid.range.length }, y, y + laid.ascent,
            laid.height, &laid });
        y += advance(laid);
    }
    if (!m_lines.empty())
        m_visibleRange.length = m_lines.back().range.end() - m_visibleRange.location;
}

double Frame::usedHeight() const { return m_lines.empty() ? 0 : m_lines.back().top + m_lines.back().height; }

void Frame::draw(cairo_t* context) const
{
    if (m_lines.empty())
        return;
    std::lock_guard guard(TypefaceContexts::shared().lock());
    cairo_save(context);
    for (const Line& line : m_lines) {
        if (line.laid->glyphs) {
            line.laid->glyphs->drawLine(
                context, line.laid->glyphLine, m_rect.x + line.laid->x, m_rect.y + line.baseline);
        } else {
            cairo_move_to(context, m_rect.x + line.laid->x, m_rect.y + line.baseline);
            pango_cairo_show_layout_line(context, line.laid->line);
        }
    }
    cairo_restore(context);
}

} // namespace text
