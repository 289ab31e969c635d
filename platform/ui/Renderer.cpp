#include "platform/ui/Renderer.h"

#include "platform/ui/Application.h"
#include "platform/ui/CairoScale.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <optional>
#include <vector>

namespace ui {

namespace {

    void roundedRect(cairo_t* cr, const Rect& r, double radius)
    {
        radius = std::min({ radius, r.width() / 2, r.height() / 2 });
        if (radius <= 0) {
            cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
            return;
        }
        double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
        cairo_new_sub_path(cr);
        cairo_arc(cr, x1 - radius, y0 + radius, radius, -M_PI / 2, 0);
        cairo_arc(cr, x1 - radius, y1 - radius, radius, 0, M_PI / 2);
        cairo_arc(cr, x0 + radius, y1 - radius, radius, M_PI / 2, M_PI);
        cairo_arc(cr, x0 + radius, y0 + radius, radius, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr);
    }

    // A soft shadow under the view's shape, built from a few widening layers.
    // Under an opaque view only the band outside its bounds can be seen.
    void drawShadow(cairo_t* cr, const View& view, const Rect& bounds)
    {
        const Shadow& s = view.shadow();
        if (s.opacity <= 0 || (!view.backgroundColor() && view.borderWidth() <= 0))
            return;
        bool opaque = view.drawsOpaquely();
        Rect r = bounds.offsetBy(s.offset.width, s.offset.height);
        int steps = std::max(1, static_cast<int>(std::ceil(s.radius)));
        cairo_save(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        for (int i = steps; i >= 0; --i) {
            double spread = s.radius * i / steps;
            roundedRect(cr, r.insetBy(-spread, -spread), view.cornerRadius() + spread);
            if (opaque)
                roundedRect(cr, bounds, view.cornerRadius());
            s.color.setSource(cr, s.opacity / (steps + 1));
            cairo_fill(cr);
        }
        cairo_restore(cr);
    }

    bool contains(const Rect& outer, const Rect& inner)
    {
        return outer.minX() <= inner.minX() && outer.minY() <= inner.minY() && outer.maxX() >= inner.maxX()
            && outer.maxY() >= inner.maxY();
    }

    using CoveredBands = std::vector<std::pair<double, double>>;
    bool subviewsCover(const std::vector<std::shared_ptr<View>>& subviews, const Rect& rect,
        CoveredBands* covered = nullptr);

    bool plainlyPlaced(const View& view)
    {
        return !view.isHidden() && view.presentationAlpha() >= 1 && view.presentationTransform().isIdentity()
            && view.transform3D().isIdentity();
    }

    // The view's opaque drawing in its superview's coordinates.
    Rect opaqueFrame(const View& view)
    {
        Rect opaque = view.opaqueArea();
        if (opaque.isEmpty())
            return opaque;
        Rect f = view.presentationFrame(), b = view.presentationBounds();
        return opaque.offsetBy(f.x() - b.x(), f.y() - b.y());
    }

    // Whether `view` (placed in its superview) hides everything under `rect`, a
    // rectangle of the superview, by itself or through its subviews.
    bool coversOpaquely(const View& view, const Rect& rect)
    {
        if (!plainlyPlaced(view))
            return false;
        Rect opaque = opaqueFrame(view);
        if (!opaque.isEmpty() && contains(opaque, rect))
            return true;
        Rect f = view.presentationFrame();
        if (!contains(f, rect))
            return false;
        Rect b = view.presentationBounds();
        return subviewsCover(view.subviews(), rect.offsetBy(b.x() - f.x(), b.y() - f.y()));
    }

    // Whether the subviews together hide `rect`: one of them alone, or a stack
    // of full-width pieces (bars over and under a page). Each is asked once.
    // When it is not hidden, `covered` gets the full-width bands that are, in order.
    bool subviewsCover(
        const std::vector<std::shared_ptr<View>>& subviews, const Rect& rect, CoveredBands* covered)
    {
        CoveredBands bands;
        for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
            const View& subview = **it;
            if (!plainlyPlaced(subview))
                continue;
            Rect reach = subview.presentationFrame();
            if (Rect opaque = opaqueFrame(subview); !opaque.isEmpty())
                reach = reach.unionWith(opaque);
            double y0 = std::max(reach.minY(), rect.minY()), y1 = std::min(reach.maxY(), rect.maxY());
            if (y1 <= y0 || !coversOpaquely(subview, { rect.x(), y0, rect.width(), y1 - y0 }))
                continue;
            if (y0 <= rect.minY() && y1 >= rect.maxY())
                return true;
            bands.emplace_back(y0, y1);
        }
        std::sort(bands.begin(), bands.end());
        // Two pieces meeting inside a pixel would each cover it only in part,
        // so only meetings at whole points count as seamless.
        double reached = rect.minY();
        bool gap = false;
        for (const auto& [y0, y1] : bands) {
            bool seam = y0 > rect.minY() && y0 >= reached && std::abs(y0 - std::round(y0)) > 1e-6;
            gap = gap || y0 > reached || seam;
            reached = std::max(reached, y1);
        }
        if (!gap && reached >= rect.maxY())
            return true;
        if (covered)
            *covered = std::move(bands);
        return false;
    }

    // Clips to the parts of `rect` outside the sorted bands, widened to whole
    // device pixels so that rows the bands cover only in part are kept.
    void clipOutside(cairo_t* cr, const Rect& rect, const CoveredBands& bands)
    {
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        if (m.xy != 0 || m.yx != 0 || m.yy <= 0)
            return;
        auto snap = [&](double y, bool down) {
            double device = m.yy * y + m.y0;
            device = down ? std::floor(device + 1e-6) : std::ceil(device - 1e-6);
            return (device - m.y0) / m.yy;
        };
        auto keep = [&](double from, double to) {
            double a = std::max(rect.minY(), snap(from, true)), b = std::min(rect.maxY(), snap(to, false));
            if (b > a)
                cairo_rectangle(cr, rect.x(), a, rect.width(), b - a);
        };
        double y = rect.minY();
        for (const auto& [y0, y1] : bands) {
            if (y0 >= y)
                keep(y, y0);
            y = std::max(y, y1);
        }
        keep(y, rect.maxY());
        cairo_clip(cr);
    }

    // The largest opaque piece a later sibling lays over subviews[i], in the
    // superview's coordinates, when it hides at least a quarter of its frame
    // (a smaller one does not pay for the clip); else an empty rectangle.
    Rect hiddenByLaterSibling(const std::vector<std::shared_ptr<View>>& subviews, std::size_t i)
    {
        const View& under = *subviews[i];
        if (!plainlyPlaced(under))
            return {};
        Rect reach = under.presentationFrame();
        auto area = [](const Rect& r) { return r.isEmpty() ? 0.0 : r.width() * r.height(); };
        Rect largest;
        double largestArea = area(reach) / 4;
        for (std::size_t j = i + 1; j < subviews.size(); ++j) {
            if (!plainlyPlaced(*subviews[j]))
                continue;
            Rect opaque = opaqueFrame(*subviews[j]);
            if (double a = area(opaque.intersection(reach)); a > largestArea) {
                largest = opaque;
                largestArea = a;
            }
        }
        return largest;
    }

    // Clips `outside` to all but `hole`; the hole shrinks to whole device
    // pixels, so that pixels it covers only in part are still drawn under it.
    // Four plain boxes keep Cairo on its fast, unmasked path.
    void clipAround(cairo_t* cr, const Rect& outside, const Rect& hole)
    {
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0)
            return;
        auto snap = [](double v, double scale, double offset, bool inward_up) {
            double device = scale * v + offset;
            device = inward_up ? std::ceil(device - 1e-6) : std::floor(device + 1e-6);
            return (device - offset) / scale;
        };
        double x0 = snap(hole.minX(), m.xx, m.x0, true), x1 = snap(hole.maxX(), m.xx, m.x0, false);
        double y0 = snap(hole.minY(), m.yy, m.y0, true), y1 = snap(hole.maxY(), m.yy, m.y0, false);
        double ox0 = snap(outside.minX(), m.xx, m.x0, false), ox1 = snap(outside.maxX(), m.xx, m.x0, true);
        double oy0 = snap(outside.minY(), m.yy, m.y0, false), oy1 = snap(outside.maxY(), m.yy, m.y0, true);
        x0 = std::max(x0, ox0), x1 = std::min(x1, ox1), y0 = std::max(y0, oy0), y1 = std::min(y1, oy1);
        if (x1 <= x0 || y1 <= y0)
            return;
        auto box = [cr](double a, double b, double c, double d) {
            if (c > a && d > b)
                cairo_rectangle(cr, a, b, c - a, d - b);
        };
        box(ox0, oy0, ox1, y0); // above
        box(ox0, y1, ox1, oy1); // below
        box(ox0, y0, x0, y1); // left
        box(x1, y0, ox1, y1); // right
        cairo_clip(cr);
    }

    // The opaque pieces that `view` (placed in its superview) and what it
    // holds lay down, in the superview's coordinates, within `clip`; down to
    // `depth` levels, and never through a view that is not plainly placed or
    // that clips to rounded corners.
    void collectOpaque(const View& view, const Rect& clip, int depth, std::vector<Rect>& pieces)
    {
        if (!plainlyPlaced(view))
            return;
        Rect f = view.presentationFrame();
        // A kept bitmap holds only what lies inside the bounds.
        Rect inside = view.clipsToBounds() || view.shouldRasterize() ? clip.intersection(f) : clip;
        if (inside.isEmpty())
            return;
        if (Rect opaque = opaqueFrame(view).intersection(inside); !opaque.isEmpty())
            pieces.push_back(opaque);
        if (depth <= 0 || (view.clipsToBounds() && view.cornerRadius() > 0))
            return;
        Rect b = view.presentationBounds();
        double dx = f.x() - b.x(), dy = f.y() - b.y();
        std::vector<Rect> inner;
        for (const auto& subview : view.subviews())
            collectOpaque(*subview, inside.offsetBy(-dx, -dy), depth - 1, inner);
        for (const auto& piece : inner)
            pieces.push_back(piece.offsetBy(dx, dy));
    }

    // For a view that fills a good part of what can be seen (a background
    // under a grid): the opaque pieces its later siblings and their contents
    // lay over it (covers on their cells), when together they hide at least a
    // quarter of it; else none. Smaller views keep the one-piece rule below,
    // as walking the later siblings' contents would cost them more than it saves.
    std::vector<Rect> hiddenByLaterContents(
        const std::vector<std::shared_ptr<View>>& subviews, std::size_t i, const Rect& visible)
    {
        constexpr int kDepth = 3;
        constexpr std::size_t kMostPieces = 64;
        const View& under = *subviews[i];
        auto area = [](const Rect& r) { return r.isEmpty() ? 0.0 : r.width() * r.height(); };
        if (!plainlyPlaced(under))
            return {};
        Rect reach = under.presentationFrame().intersection(visible);
        if (area(reach) < area(visible) / 4)
            return {};
        std::vector<Rect> pieces;
        for (std::size_t j = i + 1; j < subviews.size() && pieces.size() <= kMostPieces; ++j)
            collectOpaque(*subviews[j], reach, kDepth, pieces);
        double hidden = 0;
        for (const auto& piece : pieces)
            hidden += area(piece);
        if (pieces.size() > kMostPieces || hidden < area(reach) / 4)
            return {};
        return pieces;
    }

    // Clips `outside` to all but the holes, each shrunk to whole device
    // pixels, so pixels a hole covers only in part are still drawn under it.
    // The clip is a set of pixel-aligned boxes, which keeps Cairo unmasked.
    void clipAroundAll(cairo_t* cr, const Rect& outside, const std::vector<Rect>& holes)
    {
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0)
            return;
        auto device = [](double v, double scale, double offset, bool up) {
            double d = scale * v + offset;
            return static_cast<int>(up ? std::ceil(d - 1e-6) : std::floor(d + 1e-6));
        };
        int ox0 = device(outside.minX(), m.xx, m.x0, false), ox1 = device(outside.maxX(), m.xx, m.x0, true);
        int oy0 = device(outside.minY(), m.yy, m.y0, false), oy1 = device(outside.maxY(), m.yy, m.y0, true);
        if (ox1 <= ox0 || oy1 <= oy0)
            return;
        cairo_rectangle_int_t box { ox0, oy0, ox1 - ox0, oy1 - oy0 };
        cairo_region_t* region = cairo_region_create_rectangle(&box);
        for (const auto& hole : holes) {
            int x0 = device(hole.minX(), m.xx, m.x0, true), x1 = device(hole.maxX(), m.xx, m.x0, false);
            int y0 = device(hole.minY(), m.yy, m.y0, true), y1 = device(hole.maxY(), m.yy, m.y0, false);
            if (x1 > x0 && y1 > y0) {
                cairo_rectangle_int_t h { x0, y0, x1 - x0, y1 - y0 };
                cairo_region_subtract_rectangle(region, &h);
            }
        }
        for (int k = 0, n = cairo_region_num_rectangles(region); k < n; ++k) {
            cairo_rectangle_int_t r;
            cairo_region_get_rectangle(region, k, &r);
            double x0 = (r.x - m.x0) / m.xx, y0 = (r.y - m.y0) / m.yy;
            double x1 = (r.x + r.width - m.x0) / m.xx, y1 = (r.y + r.height - m.y0) / m.yy;
            cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
        }
        cairo_clip(cr);
        cairo_region_destroy(region);
    }

    void drawBody(cairo_t* cr, View& view, const Rect& bounds, const std::optional<Color>& background)
    {
        cairo_save(cr);
        if (view.clipsToBounds()) {
            roundedRect(cr, bounds, view.cornerRadius());
            cairo_clip(cr);
        }
        double x0, y0, x1, y1;
        cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
        Rect visible = Rect { x0, y0, x1 - x0, y1 - y0 }.intersection(
            view.clipsToBounds() ? bounds : Rect { x0, y0, x1 - x0, y1 - y0 });
        // Nothing before the last subview that hides all that can be seen needs drawing.
        const auto& subviews = view.subviews();
        std::size_t first = 0;
        for (std::size_t i = subviews.size(); i-- > 0;)
            if (coversOpaquely(*subviews[i], visible)) {
                first = i;
                break;
            }
        // The view's own drawing stays inside its drawing area (its bounds
        // unless it says otherwise).
        Rect own = visible.intersection(view.drawingArea(bounds));
        CoveredBands hidden;
        bool covered = first > 0 || own.isEmpty() || subviewsCover(subviews, own, &hidden);
        if (!covered) {
            cairo_save(cr);
            if (!hidden.empty())
                clipOutside(cr, own, hidden);
            if (background && !background->isClear()) {
                roundedRect(cr, bounds, view.cornerRadius());
                background->setSource(cr);
                cairo_fill(cr);
            }
            view.draw(cr, bounds);
            cairo_restore(cr);
        }
        for (std::size_t i = first; i < subviews.size(); ++i) {
            auto& subview = subviews[i];
            // Skip what cannot be seen; transformed views are always drawn.
            if (subview->presentationTransform().isIdentity() && subview->transform3D().isIdentity()
                && (subview->subviews().empty() || subview->clipsToBounds())
                && !subview->presentationFrame().insetBy(-4, -4).intersects(visible)
                && subview->shadow().opacity <= 0)
                continue;
            // What opaque later siblings lay over it is not drawn: the covers
            // in a grid's cells over its background, a cover over its shadow.
            if (auto holes = hiddenByLaterContents(subviews, i, visible); !holes.empty()) {
                cairo_save(cr);
                clipAroundAll(cr, visible, holes);
                Renderer::drawTree(cr, *subview);
                cairo_restore(cr);
                continue;
            }
            if (Rect hole = hiddenByLaterSibling(subviews, i); !hole.isEmpty()) {
                cairo_save(cr);
                clipAround(cr, visible, hole);
                Renderer::drawTree(cr, *subview);
                cairo_restore(cr);
                continue;
            }
            Renderer::drawTree(cr, *subview);
        }
        cairo_restore(cr);
        if (view.borderWidth() > 0) {
            double w = view.borderWidth();
            roundedRect(cr, bounds.insetBy(w / 2, w / 2), std::max(0.0, view.cornerRadius() - w / 2));
            view.borderColor().setSource(cr);
            cairo_set_line_width(cr, w);
            cairo_stroke(cr);
        }
    }

    // Pixels per unit of the surface cr draws on: a GTK window on a
    // high-density screen scales its surface, not cr's matrix.
    double surfaceScale(cairo_t* cr)
    {
        double x = 1, y = 1;
        cairo_surface_get_device_scale(cairo_get_group_target(cr), &x, &y);
        return x == y && x > 0 ? x : 1;
    }

    bool subtreeAnimates(const View& view)
    {
        if (view.presentationAlpha() != view.alpha() || view.presentationFrame() != view.frame()
            || view.presentationBackgroundColor() != view.backgroundColor())
            return true;
        for (auto& subview : view.subviews())
            if (subtreeAnimates(*subview))
                return true;
        return false;
    }

    // The view's body drawn into a fresh bitmap of `bounds` at `scale`.
    std::shared_ptr<Image> bodyImage(View& view, const Rect& bounds, double scale, bool opaque)
    {
        auto image = Image::blank(bounds.size, scale, opaque);
        cairo_t* inner = cairo_create(image->surface());
        cairo_scale(inner, scale, scale);
        cairo_translate(inner, -bounds.x(), -bounds.y());
        drawBody(inner, view, bounds, view.presentationBackgroundColor());
        cairo_destroy(inner);
        cairo_surface_flush(image->surface());
        return image;
    }

    // Where the view and its subviews can draw, in its own coordinates; none
    // when a transformed subview makes that hard to say.
    std::optional<Rect> drawnExtent(const View& view, const Rect& bounds)
    {
        Rect extent = view.clipsToBounds() ? bounds : view.drawingArea(bounds);
        if (!view.clipsToBounds())
            for (const auto& subview : view.subviews()) {
                if (subview->isHidden())
                    continue;
                if (!subview->presentationTransform().isIdentity() || !subview->transform3D().isIdentity())
                    return std::nullopt;
                Rect f = subview->presentationFrame(), sb = subview->presentationBounds();
                auto inner = drawnExtent(*subview, sb);
                if (!inner)
                    return std::nullopt;
                extent = extent.unionWith(inner->offsetBy(f.x() - sb.x(), f.y() - sb.y()));
            }
        if (const Shadow& s = view.shadow(); s.opacity > 0) {
            double spread = s.radius + std::abs(s.offset.width) + std::abs(s.offset.height);
            extent = extent.unionWith(bounds.insetBy(-spread, -spread));
        }
        // Two whole points around it, for strokes on the edge and part-covered pixels.
        double x0 = std::floor(extent.minX()) - 2, y0 = std::floor(extent.minY()) - 2;
        return Rect { x0, y0, std::ceil(extent.maxX()) + 2 - x0, std::ceil(extent.maxY()) + 2 - y0 };
    }

} // namespace

// Makes the view's kept bitmap fresh; false when it animates, as a bitmap
// would be stale by the next frame.
bool Renderer::fillRaster(View& view, const Rect& b, double scale)
{
    bool fresh = view.m_raster && !view.m_rasterStale && view.m_raster->scale() == scale
        && view.m_raster->size() == b.size;
    if (fresh)
        return true;
    if (subtreeAnimates(view))
        return false;
    bool opaque = view.drawsOpaquely();
    for (auto& subview : view.subviews())
        opaque = opaque || coversOpaquely(*subview, b);
    view.m_raster = bodyImage(view, b, scale, opaque);
    view.m_rasterStale = false;
    return true;
}

void Renderer::rasterize(View& view, double scale)
{
    if (!view.shouldRasterize())
        return;
    view.layoutIfNeeded();
    Rect b = view.presentationBounds();
    if (!b.isEmpty())
        fillRaster(view, b, scale > 0 ? scale : Screen::main().scale());
}

bool Renderer::drawRasterized(cairo_t* cr, View& view, const Rect& b)
{
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0 || m.xx != m.yy || m.xx <= 0 || b.isEmpty())
        return false;
    // The bitmap has one pixel per pixel of the surface it goes to.
    double scale = m.xx * surfaceScale(cr);
    if (!fillRaster(view, b, scale))
        return false;
    cairo_save(cr);
    cairo_translate(cr, b.x(), b.y());
    cairo_scale(cr, 1 / scale, 1 / scale);
    cairo_set_source_surface(cr, view.m_raster->surface(), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    return true;
}

// Cairo maps only affinely: a view under perspective is drawn once into a
// bitmap, then in narrow vertical strips, each placed by the projection of
// its corners, which is close to the true projection at this strip width.
void Renderer::drawInPerspective(cairo_t* cr, View& view, const Rect& b, double alpha)
{
    constexpr int kStrips = 48;
    Point c = view.presentationCenter();
    Point anchor = view.anchorPoint();
    Transform3D full
        = Transform3D::translation(-b.x() - anchor.x * b.width(), -b.y() - anchor.y * b.height(), 0)
              .concat(Transform3D::fromAffine(view.presentationTransform()))
              .concat(view.transform3D())
              .concat(Transform3D::translation(c.x, c.y, 0));
    cairo_matrix_t device;
    cairo_get_matrix(cr, &device);
    double scale = std::max(1.0, std::hypot(device.xx, device.yx) * surfaceScale(cr));
    if (b.isEmpty())
        return;
    auto content = bodyImage(view, b, scale, false);

    double y0 = b.minY(), y1 = b.maxY();
    for (int i = 0; i < kStrips; ++i) {
        double x0 = b.x() + b.width() * i / kStrips, x1 = b.x() + b.width() * (i + 1) / kStrips;
        if (!full.inFront({ x0, y0 }) || !full.inFront({ x1, y0 }) || !full.inFront({ x0, y1 })
            || !full.inFront({ x1, y1 }))
            continue;
        Point p00 = full.apply({ x0, y0 }), p10 = full.apply({ x1, y0 }), p01 = full.apply({ x0, y1 });
        double a = (p10.x - p00.x) / (x1 - x0), bb = (p10.y - p00.y) / (x1 - x0);
        double cc = (p01.x - p00.x) / (y1 - y0), d = (p01.y - p00.y) / (y1 - y0);
        if (std::abs(a * d - bb * cc) < 1e-9)
            continue; // seen edge-on
        cairo_matrix_t strip { a, bb, cc, d, p00.x - a * x0 - cc * y0, p00.y - bb * x0 - d * y0 };
        if (!paintableScale(cr, strip))
            continue;
        cairo_save(cr);
        cairo_transform(cr, &strip);
        // Hard strip edges that meet exactly, so no seam shows; the outline
        // comes from the bitmap's own edge, which stays smooth.
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_rectangle(cr, x0, y0 - 2, x1 - x0, y1 - y0 + 4);
        cairo_clip(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
        cairo_translate(cr, b.x(), b.y());
        cairo_scale(cr, 1 / scale, 1 / scale);
        if (!paintableScale(cr)) {
            cairo_restore(cr);
            continue;
        }
        cairo_set_source_surface(cr, content->surface(), 0, 0);
        cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
    }
}

void Renderer::drawTree(cairo_t* cr, View& view)
{
    if (view.isHidden())
        return;
    double alpha = view.presentationAlpha();
    if (alpha <= 0.001)
        return;
    Rect b = view.presentationBounds();
    if (!view.transform3D().isAffine()) {
        drawInPerspective(cr, view, b, alpha);
        return;
    }
    AffineTransform t = view.presentationTransformToSuperview();
    cairo_matrix_t m { t.a, t.b, t.c, t.d, t.tx, t.ty };
    // Shrunk to nearly nothing (or flat): it covers no pixel, and Cairo
    // could not draw it.
    if (!paintableScale(cr, m))
        return;
    cairo_save(cr);
    cairo_transform(cr, &m);
    drawShadow(cr, view, b);
    bool group = alpha < 1;
    if (group) {
        // The group needs to be no larger than what the view draws: a
        // screen-sized group for a small translucent bar costs a whole
        // screen's bitmap and blend every frame.
        if (auto extent = drawnExtent(view, b)) {
            cairo_rectangle(cr, extent->x(), extent->y(), extent->width(), extent->height());
            cairo_clip(cr);
        }
        cairo_push_group(cr);
    }
    if (!view.shouldRasterize() || !drawRasterized(cr, view, b))
        drawBody(cr, view, b, view.presentationBackgroundColor());
    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
}

void Renderer::drawContent(cairo_t* cr, View& view)
{
    view.layoutIfNeeded();
    cairo_save(cr);
    drawBody(cr, view, view.bounds(), view.backgroundColor());
    cairo_restore(cr);
}

void Renderer::drawScreen(cairo_t* cr)
{
    auto& app = Application::shared();
    app.layoutIfNeeded();
    cairo_save(cr);
    auto windows = app.windows();
    Rect screen = Screen::main().bounds();
    std::size_t first = windows.size();
    while (first > 0 && !coversOpaquely(*windows[first - 1], screen))
        --first;
    if (first == 0) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
    } else {
        --first; // the window that hides the screen, and those above it
    }
    for (std::size_t i = first; i < windows.size(); ++i)
        drawTree(cr, *windows[i]);
    cairo_restore(cr);
}

std::shared_ptr<Image> Renderer::snapshot(View& view, double scale, bool opaque)
{
    if (scale <= 0)
        scale = Screen::main().scale();
    Rect b = view.bounds();
    auto image = Image::blank(b.size, scale, opaque);
    cairo_t* cr = cairo_create(image->surface());
    if (opaque) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
    }
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -b.x(), -b.y());
    drawContent(cr, view);
    cairo_destroy(cr);
    cairo_surface_flush(image->surface());
    return image;
}

std::shared_ptr<Image> Renderer::snapshotScreen()
{
    auto& screen = Screen::main();
    auto image = Image::blank(screen.bounds().size, screen.scale(), true);
    cairo_t* cr = cairo_create(image->surface());
    cairo_scale(cr, screen.scale(), screen.scale());
    drawScreen(cr);
    cairo_destroy(cr);
    cairo_surface_flush(image->surface());
    Application::shared().clearNeedsDisplay();
    return image;
}

} // namespace ui
