#include "platform/ui/Font.h"

#include "platform/text/Font.h"
#include "platform/text/TypefaceContexts.h"

#include <pango/pango.h>

namespace ui {

Font Font::systemFont(double pointSize) { return { text::Font::systemFamily, pointSize, false }; }

Font Font::boldSystemFont(double pointSize) { return { text::Font::systemFamily, pointSize, true }; }

PangoFontDescription* Font::newDescription() const
{
    PangoFontDescription* description = text::Font { family, pointSize }.newDescription();
    if (bold)
        pango_font_description_set_weight(description, PANGO_WEIGHT_BOLD);
    return description;
}

double Font::lineHeight() const
{
    auto& contexts = text::TypefaceContexts::shared();
    std::lock_guard lock(contexts.lock());
    PangoFontDescription* description = newDescription();
    PangoFontMetrics* metrics = pango_context_get_metrics(contexts.contextFor(family), description, nullptr);
    double height = double(pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics))
        / PANGO_SCALE;
    pango_font_metrics_unref(metrics);
    pango_font_description_free(description);
    return height;
}

} // namespace ui
