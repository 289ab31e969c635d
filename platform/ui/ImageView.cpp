/*
 * Draws one of two images inside the view, at a rectangle chosen by the content mode. shownImage()
 * picks the plain or the highlighted image, and drawing, the opacity answers and the drawing area
 * all go through it, so they agree on what is on screen. placeImage() serves both draw() and
 * drawingArea(), which keeps the painted rectangle and the reported one the same. The two size
 * answers use the plain image even while the view is highlighted.
 */
#include "platform/ui/ImageView.h"

#include <cairo.h>

namespace ui {

ImageView::ImageView() { setUserInteractionEnabled(false); }

ImageView::ImageView(const Rect& frame)
    : View(frame)
{
    setUserInteractionEnabled(false);
}

ImageView::ImageView(std::shared_ptr<Image> image)
    : m_image(std::move(image))
{
    setUserInteractionEnabled(false);
    // This constructor takes the frame from the image; a later setImage() leaves the frame as it
    // is.
    if (m_image)
        setFrame({ { 0, 0 }, m_image->size() });
}

void ImageView::setImage(std::shared_ptr<Image> image)
{
    m_image = std::move(image);
    setNeedsDisplay();
}

void ImageView::setHighlightedImage(std::shared_ptr<Image> image)
{
    m_highlightedImage = std::move(image);
    setNeedsDisplay();
}

void ImageView::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    setNeedsDisplay();
}

Size ImageView::sizeThatFits(Size) const { return m_image ? m_image->size() : Size {}; }

// Without an image this answers -1 both ways, where sizeThatFits() answers zero.
Size ImageView::intrinsicContentSize() const { return m_image ? m_image->size() : Size { -1, -1 }; }

Rect ImageView::placeImage(Size s, const Rect& b, ContentMode mode)
{
    switch (mode) {
    case ContentMode::ScaleToFill:
        return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        // An image without area would divide by zero below, so it gets the whole bounds.
        if (s.width <= 0 || s.height <= 0)
            return b;
        double fx = b.width() / s.width, fy = b.height() / s.height;
        // The smaller factor keeps the whole image inside, the larger leaves no gap. A 200 x 100
        // image in 100 x 100 bounds at the origin has fx 0.5 and fy 1: fit gives 100 x 50 at y 25,
        // fill gives 200 x 100 at x -50.
        double f = mode == ContentMode::ScaleAspectFit ? std::min(fx, fy) : std::max(fx, fy);
        double w = s.width * f, h = s.height * f;
        return { b.midX() - w / 2, b.midY() - h / 2, w, h };
    }
    case ContentMode::Center:
        return { b.midX() - s.width / 2, b.midY() - s.height / 2, s.width, s.height };
    case ContentMode::Top:
        return { b.midX() - s.width / 2, b.y(), s.width, s.height };
    case ContentMode::Bottom:
        return { b.midX() - s.width / 2, b.maxY() - s.height, s.width, s.height };
    case ContentMode::Left:
        return { b.x(), b.midY() - s.height / 2, s.width, s.height };
    case ContentMode::Right:
        return { b.maxX() - s.width, b.midY() - s.height / 2, s.width, s.height };
    }
    return b;
}

std::shared_ptr<Image> ImageView::shownImage() const
{
    // A highlighted view without a highlighted image goes on showing the plain one.
    return m_highlighted && m_highlightedImage ? m_highlightedImage : m_image;
}

bool ImageView::drawsOpaquely() const
{
    auto image = shownImage();
    // Stretching covers the bounds whatever the image's shape; rounded corners would leave the
    // corners uncovered.
    bool fills = contentMode() == ContentMode::ScaleToFill && cornerRadius() <= 0;
    return View::drawsOpaquely() || (image && image->isOpaque() && fills);
}

Rect ImageView::opaqueArea() const
{
    if (drawsOpaquely())
        return View::opaqueArea();
    auto image = shownImage();
    if (!image || contentMode() != ContentMode::ScaleToFill || cornerRadius() > 0)
        return {};
    auto [top, bottom] = image->opaqueBand();
    double height = image->size().height;
    if (bottom <= top || height <= 0)
        return {};
    Rect b = presentationBounds();
    // The band is counted in the image's own height and scaled to the view: 10 to 90 of an image
    // 100 high becomes 5 to 45 in a view 50 high.
    double y0 = b.y() + b.height() * top / height, y1 = b.y() + b.height() * bottom / height;
    return { b.x(), y0, b.width(), y1 - y0 };
}

Rect ImageView::drawingArea(const Rect& bounds) const
{
    auto image = shownImage();
    if (!image || clipsToBounds())
        return bounds;
    // Unclipped, a filling, centred or edge-aligned image can reach past the bounds, and that part
    // has to be counted too.
    return bounds.unionWith(placeImage(image->size(), bounds, contentMode()));
}

void ImageView::draw(cairo_t* cr, const Rect& rect)
{
    auto image = shownImage();
    if (!image)
        return;
    cairo_save(cr);
    if (contentMode() != ContentMode::ScaleToFill && contentMode() != ContentMode::ScaleAspectFit) {
        cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
        if (clipsToBounds())
            cairo_clip(cr);
        // cairo_save() does not cover the current path, so without a clip the rectangle would be
        // left over for the next drawing.
        cairo_new_path(cr);
    }
    image->draw(cr, placeImage(image->size(), rect, contentMode()));
    cairo_restore(cr);
}

} // namespace ui
