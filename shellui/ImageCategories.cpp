/*
 * Cuts, stretches and fills bitmaps, drawing with cairo into a fresh image at scale 1 so the
 * source is left unchanged. The cap and colour helpers hand the work to ui::Image.
 */
#include "shellui/ImageCategories.h"

#include <cairo.h>
#include <cmath>

std::shared_ptr<ui::Image> ImageCategories::getSubImage(const ui::Image& image, const ui::Rect& pixels)
{
    // The origin is rounded down and the size up: x 10.6 with width 20.2 takes 21 pixels from
    // column 10.
    const int x = static_cast<int>(std::floor(pixels.origin.x));
    const int y = static_cast<int>(std::floor(pixels.origin.y));
    const int width = static_cast<int>(std::ceil(pixels.width()));
    const int height = static_cast<int>(std::ceil(pixels.height()));
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > image.pixelWidth()
        || y + height > image.pixelHeight())
        return nullptr;
    auto part = ui::Image::blank({ static_cast<double>(width), static_cast<double>(height) }, 1);
    cairo_t* cr = cairo_create(part->surface());
    // SOURCE copies alpha as it is instead of blending. The shift by -x, -y below puts the
    // source's pixel (x, y) at the new bitmap's corner.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, image.surface(), -x, -y);
    cairo_paint(cr);
    cairo_destroy(cr);
    return part;
}

std::shared_ptr<ui::Image> ImageCategories::resizableImageWithSize(const ui::Image& image, ui::Size size)
{
    auto stretched = ui::Image::blank(size, 1);
    const int width = stretched->pixelWidth();
    const int height = stretched->pixelHeight();
    cairo_t* cr = cairo_create(stretched->surface());
    // Each axis scales on its own: 100 x 50 into 200 x 200 gives factors 2 and 4. The scale comes
    // before the source, since cairo fixes a source in the coordinates in force when it is set.
    cairo_scale(cr, static_cast<double>(width) / image.pixelWidth(),
        static_cast<double>(height) / image.pixelHeight());
    cairo_set_source_surface(cr, image.surface(), 0, 0);
    // Padding repeats the border pixels, so filtering at the edges does not fade into
    // transparency.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_destroy(cr);
    return stretched;
}

std::shared_ptr<ui::Image> ImageCategories::resizableImageWithWidthCap(
    const ui::Image& image, std::int32_t widthCap, std::int32_t heightCap)
{
    // The platform offers cap insets, so the caps are the insets themselves.
    return image.resizable({ static_cast<double>(heightCap), static_cast<double>(widthCap),
        static_cast<double>(heightCap), static_cast<double>(widthCap) });
}

std::shared_ptr<ui::Image> ImageCategories::createImageWithColor(const ui::Color& color)
{
    return ui::Image::filled(color, { 1, 1 });
}
