/*
 * Turns a text and its style into a Pango layout, then measures or paints it. makeLayout() holds
 * the rules for wrapping, line limits and ellipses, and measuring, direct drawing and the cache
 * all go through it. The layouts live in shared contexts, so the public measuring and drawing
 * calls take the contexts' lock, while the helpers and newLayout() expect it to be held.
 * TextLayoutCache keeps one layout between draws, while TextDrawing::draw() makes and frees one
 * per call.
 */
#include "platform/ui/TextDrawing.h"

#include "platform/text/TypefaceContexts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <pango/pangocairo.h>

namespace ui {

namespace {

    // Pango's units of a positive finite length; a length beyond its int range
    // (a "no limit" size) is held at the largest, as casting it is undefined.
    int pangoUnits(double length)
    {
        // Pango counts 1024 units to a point, so 100 becomes 102400, and the limit is reached at
        // about two million points.
        return static_cast<int>(std::min(length * PANGO_SCALE, double(std::numeric_limits<int>::max())));
    }

    // Builds a layout in the shared context; call with the contexts' lock held.
    PangoLayout* makeLayout(const std::string& text, const TextStyle& style, double width, double height)
    {
        PangoLayout* layout = TextDrawing::newLayout(text, style.font);
        // A width of zero or infinity means no limit: the layout keeps its natural width, and the
        // line limits further down are skipped too.
        if (width > 0 && std::isfinite(width))
            pango_layout_set_width(layout, pangoUnits(width));
        switch (style.alignment) {
        case TextAlignment::Center:
            pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
            break;
        case TextAlignment::Right:
            pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
            break;
        case TextAlignment::Justified:
            pango_layout_set_justify(layout, TRUE);
            break;
        case TextAlignment::Left:
            break;
        }
        bool wrapping = style.numberOfLines != 1 && style.lineBreakMode != LineBreakMode::Clip;
        pango_layout_set_wrap(
            layout, style.lineBreakMode == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
        PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
        if (style.lineBreakMode == LineBreakMode::TruncateTail)
            ellipsize = PANGO_ELLIPSIZE_END;
        else if (style.lineBreakMode == LineBreakMode::TruncateHead)
            ellipsize = PANGO_ELLIPSIZE_START;
        else if (style.lineBreakMode == LineBreakMode::TruncateMiddle)
            ellipsize = PANGO_ELLIPSIZE_MIDDLE;
        if (width > 0 && std::isfinite(width)) {
            if (style.numberOfLines == 1) {
                pango_layout_set_ellipsize(layout, ellipsize);
                // The wrapping and clipping modes have no ellipsis, and a width would make Pango
                // break the text, so it is taken off again.
                if (ellipsize == PANGO_ELLIPSIZE_NONE)
                    pango_layout_set_width(layout, -1); // one clipped line
            } else if (style.numberOfLines > 1) {
                // Pango applies a height only when ellipsizing is on, so the wrapping modes get a
                // tail ellipsis here. A negative height is a count of lines per paragraph: three
                // lines are passed as -3.
                pango_layout_set_ellipsize(
                    layout, ellipsize == PANGO_ELLIPSIZE_NONE ? PANGO_ELLIPSIZE_END : ellipsize);
                pango_layout_set_height(layout, -style.numberOfLines);
            } else if (height > 0 && std::isfinite(height) && wrapping && ellipsize != PANGO_ELLIPSIZE_NONE) {
                // With no line limit, the truncating modes fill the height given and end in an
                // ellipsis; the others run on past it.
                pango_layout_set_ellipsize(layout, ellipsize);
                pango_layout_set_height(layout, pangoUnits(height));
            }
        }
        return layout;
    }

    // Draws the layout vertically centred in `rect` and clipped to it; call
    // with the contexts' lock held.
    void showCentred(cairo_t* cr, PangoLayout* layout, double height, const TextStyle& style,
        const Rect& rect, double opacity)
    {
        // A text taller than the rectangle starts at its top, so the first lines stay visible and
        // the clip cuts the last ones.
        double y = rect.y() + std::max(0.0, (rect.height() - height) / 2);
        cairo_save(cr);
        cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
        cairo_clip(cr);
        style.color.setSource(cr, opacity);
        cairo_move_to(cr, rect.x(), y);
        pango_cairo_show_layout(cr, layout);
        cairo_restore(cr);
    }

} // namespace

PangoLayout* TextDrawing::newLayout(const std::string& text, const Font& font)
{
    PangoLayout* layout = pango_layout_new(text::TypefaceContexts::shared().contextFor(font.family));
    // The length is in bytes of UTF-8, not in characters.
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    PangoFontDescription* description = font.newDescription();
    pango_layout_set_font_description(layout, description);
    // The layout keeps its own copy of the description, so this one is freed here.
    pango_font_description_free(description);
    return layout;
}

Size TextDrawing::measure(const std::string& text, const TextStyle& style, Size maxSize)
{
    Size exact = boundingSize(text, style, maxSize);
    // Rounding up keeps a view sized this way from being narrower than its text: 40.2 becomes 41.
    return { std::ceil(exact.width), std::ceil(exact.height) };
}

Size TextDrawing::boundingSize(const std::string& text, const TextStyle& style, Size maxSize)
{
    if (text.empty())
        return {};
    auto& contexts = text::TypefaceContexts::shared();
    std::lock_guard lock(contexts.lock());
    PangoLayout* layout = makeLayout(text, style, maxSize.width, maxSize.height);
    PangoRectangle logical;
    // The logical rectangle covers the full line height and advance widths, not just the inked
    // parts, so texts in one font measure equally high.
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    double width = double(logical.width) / PANGO_SCALE, height = double(logical.height) / PANGO_SCALE;
    // A limit of 0 leaves that side unbounded; a text that overflows a limit reports the limit.
    if (maxSize.width > 0)
        width = std::min(width, maxSize.width);
    if (maxSize.height > 0)
        height = std::min(height, maxSize.height);
    return { width, height };
}

TextLayoutCache::~TextLayoutCache() { invalidate(); }

// Frees the layout under the lock, as it belongs to a shared context. With nothing cached it
// returns without locking.
void TextLayoutCache::invalidate()
{
    if (!m_layout)
        return;
    auto& contexts = text::TypefaceContexts::shared();
    std::lock_guard lock(contexts.lock());
    g_object_unref(m_layout);
    m_layout = nullptr;
}

void TextLayoutCache::draw(
    cairo_t* cr, const std::string& text, const TextStyle& style, const Rect& rect, double opacity)
{
    if (text.empty() || rect.isEmpty())
        return;
    // Only the rectangle's size counts, not its position or the opacity, so a label that moves or
    // fades keeps its layout. A change of colour lays out anew, since colour is part of the style.
    if (!m_layout || text != m_text || !(style == m_style) || rect.size != m_size) {
        // invalidate() takes the lock itself, so it runs before the lock is taken here.
        invalidate();
        auto& contexts = text::TypefaceContexts::shared();
        std::lock_guard lock(contexts.lock());
        m_layout = makeLayout(text, style, rect.width(), rect.height());
        PangoRectangle logical;
        pango_layout_get_extents(m_layout, nullptr, &logical);
        m_height = double(logical.height) / PANGO_SCALE;
        m_text = text;
        m_style = style;
        m_size = rect.size;
    }
    auto& contexts = text::TypefaceContexts::shared();
    std::lock_guard lock(contexts.lock());
    showCentred(cr, m_layout, m_height, style, rect, opacity);
}

void TextDrawing::draw(
    cairo_t* cr, const std::string& text, const TextStyle& style, const Rect& rect, double opacity)
{
    if (text.empty() || rect.isEmpty())
        return;
    auto& contexts = text::TypefaceContexts::shared();
    std::lock_guard lock(contexts.lock());
    PangoLayout* layout = makeLayout(text, style, rect.width(), rect.height());
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    showCentred(cr, layout, double(logical.height) / PANGO_SCALE, style, rect, opacity);
    g_object_unref(layout);
}

} // namespace ui
