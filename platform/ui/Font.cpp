#include "platform/ui/Font.h"

#include "platform/text/Font.h"
#include "platform/text/TypefaceContexts.h"

#include <map>
#include <pango/pango.h>
#include <string>
#include <tuple>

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
    // The contexts and their fonts live as long as the process, so a font's
    // metrics never change; asking Pango for them cost a table's row layout
    // more than the rest of it.
    static std::map<std::tuple<std::string, double, bool>, double> known;
    auto key = std::make_tuple(family, pointSize, bold);
    if (auto it = known.find(key); it != known.end())
        return it->second;
    PangoFontDescription* description = newDescription();
    PangoFontMetrics* metrics = pango_context_get_metrics(contexts.contextFor(family), description, nullptr);
    double height = double(pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics))
        / PANGO_SCALE;
    pango_font_metrics_unref(metrics);
    pango_font_description_free(description);
    known.emplace(std::move(key), height);
    return height;
}

} // namespace ui
