/*
 * Turns a family and size into a Pango description, scaling the size by PANGO_SCALE: 17 becomes
 * 17408.
 */
#include "platform/text/Font.h"

namespace text {

PangoFontDescription* Font::newDescription() const
{
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, family.c_str());
    pango_font_description_set_absolute_size(description, pointSize * PANGO_SCALE);
    return description;
}

} // namespace text
