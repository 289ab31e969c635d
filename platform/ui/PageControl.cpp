/*
 * Both setters clamp the current index to the page count and ask for a redraw, which draw() and
 * endTracking() then rely on.
 */
#include "platform/ui/PageControl.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

namespace ui {

void PageControl::setNumberOfPages(int pages)
{
    m_pages = std::max(0, pages);
    // With no pages the upper bound stays 0, so the clamp range is valid and the index rests at 0.
    m_current = std::clamp(m_current, 0, std::max(0, m_pages - 1));
    setNeedsDisplay();
}

void PageControl::setCurrentPage(int page)
{
    m_current = std::clamp(page, 0, std::max(0, m_pages - 1));
    setNeedsDisplay();
}

Size PageControl::sizeForNumberOfPages(int pages) const
{
    // Three pages give 3 * 16 + 9 = 57, the 39 that draw() spans plus 9 on each side.
    return { std::max(0, pages) * (kDotDiameter + kDotSpacing) + kDotSpacing, 37 };
}

void PageControl::draw(cairo_t* cr, const Rect&)
{
    if (m_pages == 0 || (m_pages == 1 && m_hidesForSingle))
        return;
    Rect b = bounds();
    double total = m_pages * kDotDiameter + (m_pages - 1) * kDotSpacing;
    // Centre of the first dot: for three pages, midX - 19.5 + 3.5.
    double x = b.midX() - total / 2 + kDotDiameter / 2;
    for (int i = 0; i < m_pages; ++i) {
        (i == m_current ? m_currentTint : m_tint).setSource(cr);
        cairo_arc(cr, x + i * (kDotDiameter + kDotSpacing), b.midY(), kDotDiameter / 2, 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

void PageControl::endTracking(const Touch& touch)
{
    Point p = touch.locationIn(this);
    if (!bounds().contains(p) || m_pages < 2)
        return;
    // At either end the clamp gives back the same page, so no action is sent.
    int next = std::clamp(m_current + (p.x < bounds().midX() ? -1 : 1), 0, m_pages - 1);
    if (next == m_current)
        return;
    setCurrentPage(next);
    sendActionsForControlEvents(ControlEventValueChanged);
}

} // namespace ui
