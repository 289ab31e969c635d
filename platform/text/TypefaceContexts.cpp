/*
 * Hands out one Pango context per font family, made on first request from a shared font map and
 * found again by a linear search of m_contexts.
 */
#include "platform/text/TypefaceContexts.h"

#include <pango/pangocairo.h>

namespace text {

TypefaceContexts& TypefaceContexts::shared()
{
    // Lives for the process: fonts and their caches are never given back.
    static TypefaceContexts* contexts = new TypefaceContexts();
    return *contexts;
}

TypefaceContexts::TypefaceContexts()
{
    m_fontMap = pango_cairo_font_map_new();
    m_fontOptions = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(m_fontOptions, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(m_fontOptions, CAIRO_HINT_STYLE_NONE);
}

PangoContext* TypefaceContexts::contextFor(const std::string& family)
{
    for (const Entry& entry : m_contexts)
        if (entry.family == family)
            return entry.context;
    PangoContext* context = pango_font_map_create_context(m_fontMap);
    pango_cairo_context_set_font_options(context, m_fontOptions);
    // Keeps fractional glyph positions; rounding them to whole pixels would undo the unhinted
    // metrics set in the constructor.
    pango_context_set_round_glyph_positions(context, FALSE);
    m_contexts.push_back({ family, context });
    return context;
}

} // namespace text
