// The lines of a text that fit one rectangle, from a start offset on. A frame
// keeps the layout it was cut from alive, so drawing it sets exactly the
// lines that were measured.
#pragma once

#include "platform/text/Geometry.h"
#include "platform/text/TextLayout.h"

#include <cairo.h>

#include <memory>
#include <vector>

namespace text {

class Frame {
public:
    struct Line {
        Range range;
        double top = 0; // from the top of the frame's rectangle
        double baseline = 0;
        double height = 0;
        const LaidLine* laid = nullptr;
    };

    Frame() = default;
    Frame(std::shared_ptr<const TextLayout> layout, Rect rect, std::int64_t start, std::int64_t offsetShift);

    const Rect& rect() const { return m_rect; }
    // The characters of the lines that fit, in UTF-16 units of the text the
    // framesetter was made from.
    Range visibleRange() const { return m_visibleRange; }
    const std::vector<Line>& lines() const { return m_lines; }
    // Bottom of the last line, from the top of the rectangle.
    double usedHeight() const;
    // Draws the lines at the rectangle's place in the context's user space.
    void draw(cairo_t* context) const;

private:
    std::shared_ptr<const TextLayout> m_layout;
    Rect m_rect;
    Range m_visibleRange;
    std::vector<Line> m_lines;
};

} // namespace text
