/*
 * Draws another controller's view into an image flipped left to right and shows it partly
 * transparent over grey; the image is a snapshot, so later changes to that view need another
 * updateWithViewController().
 */
#include "reader/PageBackVCtrl.h"

#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"

#include <cairo.h>

PageBackVCtrl::PageBackVCtrl()
{
    m_imageView = std::make_shared<ui::ImageView>(view()->bounds());
    view()->addSubview(m_imageView);
}

void PageBackVCtrl::viewDidLoad()
{
    DUVOBaseVCtrl::viewDidLoad();
    view()->setBackgroundColor(ui::Color::gray());
}

void PageBackVCtrl::updateWithViewController(ui::ViewController& controller)
{
    m_image = captureView(*controller.view());
    m_imageView->setImage(m_image);
    m_imageView->setAlpha(kImageAlpha);
}

std::shared_ptr<ui::Image> PageBackVCtrl::captureView(ui::View& view)
{
    ui::Rect b = view.bounds();
    double scale = ui::Screen::main().scale();
    auto image = ui::Image::blank(b.size, scale, true);
    cairo_t* cr = cairo_create(image->surface());
    cairo_set_source_rgb(cr, 0, 0, 0); // an opaque context starts black
    cairo_paint(cr);
    cairo_scale(cr, scale, scale);
    // Sends x to width - x: at width 300, x = 10 lands on 290. It follows the scale, so the width
    // is in view units, not pixels.
    cairo_matrix_t mirror { -1, 0, 0, 1, b.width(), 0 };
    cairo_transform(cr, &mirror);
    cairo_translate(cr, -b.x(), -b.y());
    ui::Renderer::drawContent(cr, view);
    cairo_destroy(cr);
    cairo_surface_flush(image->surface());
    return image;
}
