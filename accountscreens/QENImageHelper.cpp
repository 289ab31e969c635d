/*
 * Loads named pictures and draws new ones with cairo. The drawing functions share one pattern:
 * make a blank image at the main screen's scale, scale the context so that coordinates are in
 * points, draw, then destroy the context while the image keeps the surface.
 */
#include "accountscreens/QENImageHelper.h"

#include "platform/ui/Screen.h"

#include <cairo.h>

std::shared_ptr<ui::Image> QENImageHelper::imageNamed(const std::optional<std::string>& name)
{
    // Stops here, so the lookup never sees an empty name; callers have to expect a null image.
    if (!name || name->empty())
        return nullptr;
    return ui::Image::named(*name);
}

std::shared_ptr<ui::Image> QENImageHelper::imageFromColor(const ui::Color& color)
{
    return ui::Image::filled(color, { 1, 1 });
}

std::shared_ptr<ui::Image> QENImageHelper::imageWithColor(const ui::Color& color, ui::Size size)
{
    return ui::Image::filled(color, size);
}

// Takes the height before the width, the reverse of ui::Size, so swapped arguments compile without
// a warning.
std::shared_ptr<ui::Image> QENImageHelper::imageWithColor(const ui::Color& color, double height, double width)
{
    auto image = ui::Image::blank({ width, height }, ui::Screen::main().scale());
    cairo_t* cr = cairo_create(image->surface());
    cairo_scale(cr, image->scale(), image->scale());
    color.setSource(cr);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_mark_dirty(image->surface());
    return image;
}

std::shared_ptr<ui::Image> QENImageHelper::imageByApplyingAlpha(double alpha, const ui::Image& image)
{
    const ui::Size size = image.size();
    auto result = ui::Image::blank(size, ui::Screen::main().scale());
    cairo_t* cr = cairo_create(result->surface());
    cairo_scale(cr, result->scale(), result->scale());
    // Over transparent pixels multiply yields the source's own colours, so there only the alpha
    // changes the look.
    cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
    image.draw(cr, { 0, 0, size.width, size.height }, alpha);
    cairo_destroy(cr);
    cairo_surface_mark_dirty(result->surface());
    return result;
}

std::shared_ptr<ui::Image> QENImageHelper::addImage(const ui::Image& image, const ui::Image& background)
{
    const ui::Size outer = background.size();
    const ui::Size inner = image.size();
    auto result = ui::Image::blank(outer, ui::Screen::main().scale());
    cairo_t* cr = cairo_create(result->surface());
    cairo_scale(cr, result->scale(), result->scale());
    background.draw(cr, { 0, 0, outer.width, outer.height });
    // Centres the image: 40 wide on a background 100 wide, it starts at 50 - 20 = 30. A larger
    // image gets a negative start and is cut at the edges.
    image.draw(cr,
        { outer.width / 2 - inner.width / 2, outer.height / 2 - inner.height / 2, inner.width,
            inner.height });
    cairo_destroy(cr);
    cairo_surface_mark_dirty(result->surface());
    return result;
}

std::shared_ptr<ui::Image> QENImageHelper::combineImage(
    const ui::Image& image, const ui::Color& color, double height, double width)
{
    // The temporary colour image lives until addImage returns, which is long enough because the
    // result is a separate picture.
    return addImage(image, *imageWithColor(color, height, width));
}
