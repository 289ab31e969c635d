// PageControl shows a row of dots, one per page, the current one brighter.
// A tap on its left or right half moves one page that way and sends value
// changed.
#pragma once

#include "platform/ui/Control.h"

namespace ui {

class PageControl : public Control {
public:
    static constexpr double kDotDiameter = 7;
    static constexpr double kDotSpacing = 9;

    using Control::Control;

    int numberOfPages() const { return m_pages; }
    void setNumberOfPages(int pages);
    int currentPage() const { return m_current; }
    void setCurrentPage(int page);
    bool hidesForSinglePage() const { return m_hidesForSingle; }
    void setHidesForSinglePage(bool hides) { m_hidesForSingle = hides, setNeedsDisplay(); }
    Color pageIndicatorTintColor() const { return m_tint; }
    void setPageIndicatorTintColor(const Color& color) { m_tint = color, setNeedsDisplay(); }
    Color currentPageIndicatorTintColor() const { return m_currentTint; }
    void setCurrentPageIndicatorTintColor(const Color& color) { m_currentTint = color, setNeedsDisplay(); }

    Size sizeForNumberOfPages(int pages) const;
    Size sizeThatFits(Size) const override { return sizeForNumberOfPages(m_pages); }
    void draw(cairo_t* cr, const Rect& rect) override;
    void endTracking(const Touch& touch) override;

private:
    int m_pages = 0;
    int m_current = 0;
    bool m_hidesForSingle = false;
    Color m_tint = Color::white(1, 0.35);
    Color m_currentTint = Color::white(1);
};

} // namespace ui
