#include "platform/ui/ScreenCompositor.h"

#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cairo.h>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <typeinfo>
#include <unordered_map>

namespace ui {

namespace {

    using Box = ScreenCompositor::Box;
    using Entry = ScreenCompositor::Entry;

    // More than this share of the screen damaged is drawn whole: one pass
    // costs less than many clipped ones.
    constexpr double kMostDamaged = 0.7;

    bool g_onlyChanges = true;

    bool& checksFrames()
    {
        static bool on = [] {
            const char* env = std::getenv("READER_CHECK_FRAMES");
            return env && std::string_view(env) == "1";
        }();
        return on;
    }

    bool nearWhole(double v) { return std::abs(v - std::round(v)) < 1e-6; }

    // The device box holding `r` mapped by `t`, whole pixels outward.
    Box boxAround(const AffineTransform& t, const Rect& r)
    {
        Rect d = t.apply(r);
        return { static_cast<int>(std::floor(d.minX() + 1e-6)), static_cast<int>(std::floor(d.minY() + 1e-6)),
            static_cast<int>(std::ceil(d.maxX() - 1e-6)), static_cast<int>(std::ceil(d.maxY() - 1e-6)) };
    }

    // Whether `t` maps `r` onto a box of whole pixels exactly (no rotation, no flip).
    bool exactBox(const AffineTransform& t, const Rect& r, Box& out)
    {
        if (t.b != 0 || t.c != 0 || t.a <= 0 || t.d <= 0)
            return false;
        Rect d = t.apply(r);
        if (!nearWhole(d.minX()) || !nearWhole(d.minY()) || !nearWhole(d.maxX()) || !nearWhole(d.maxY()))
            return false;
        out = { static_cast<int>(std::lround(d.minX())), static_cast<int>(std::lround(d.minY())),
            static_cast<int>(std::lround(d.maxX())), static_cast<int>(std::lround(d.maxY())) };
        return true;
    }

    bool sameShadow(const Shadow& a, const Shadow& b)
    {
        if (a.opacity <= 0 && b.opacity <= 0)
            return true;
        return a.opacity == b.opacity && a.radius == b.radius && a.offset == b.offset && a.color == b.color;
    }

    constexpr Box kEverywhere { INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2 };

    Box shiftedClip(const Box& clip, int dx, int dy)
    {
        return clip == kEverywhere ? clip : clip.shifted(dx, dy);
    }

    bool nearlyEqual(double a, double b) { return std::abs(a - b) < 1e-7; }

    // Everything but where the view sits.
    bool sameLooks(const Entry& a, const Entry& b)
    {
        return !a.live && !b.live && a.generation == b.generation && a.parent == b.parent
            && a.bounds.size == b.bounds.size && a.alpha == b.alpha && a.rasterize == b.rasterize
            && a.clips == b.clips && a.cornerRadius == b.cornerRadius && a.borderWidth == b.borderWidth
            && a.background == b.background && a.borderColor == b.borderColor
            && sameShadow(a.shadow, b.shadow);
    }

    // Whether `old` is drawn exactly as `now`; inside a moved list, once
    // moved with it by (dx, dy) device pixels (what the list itself clips
    // away does not move).
    bool sameWhenMoved(const Entry& old, const Entry& now, bool moved, int dx, int dy)
    {
        const AffineTransform &a = old.device, &b = now.device;
        return sameLooks(old, now) && a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d
            && nearlyEqual(a.tx + dx, b.tx) && nearlyEqual(a.ty + dy, b.ty)
            && old.bounds.origin == now.bounds.origin && old.clipExact == now.clipExact
            && (moved ? shiftedClip(old.innerClip, dx, dy) == now.innerClip : old.clip == now.clip)
            && old.reach.shifted(dx, dy) == now.reach;
    }

    Box visibleBox(const Entry& e) { return e.reach.intersect(e.clip); }

    // A list whose own drawing is its background only, so that moving its
    // pixels by its offset gives what drawing it again would.
    bool movesWhole(const View& view)
    {
        const auto& type = typeid(view);
        return type == typeid(ScrollView) || type == typeid(TableView) || type == typeid(CollectionView);
    }

    bool ancestorHasBorder(const View& view)
    {
        for (auto parent = view.superview(); parent; parent = parent->superview())
            if (parent->borderWidth() > 0)
                return true;
        return false;
    }

    void walk(View& view, const AffineTransform& parentDevice, Box clip, Box innerClip, bool clipExact,
        double alpha, std::uint64_t parent, std::vector<Entry>& out, ScreenCompositor::Walk& walked)
    {
        if (view.isHidden())
            return;
        double a = view.presentationAlpha();
        if (a <= 0.001)
            return;
        if (!view.transform3D().isAffine()) {
            walked.provable = false; // drawn through a projected bitmap: where it lands is not a box
            return;
        }
        Rect b = view.presentationBounds();
        AffineTransform t = view.presentationTransformToSuperview();
        Entry e;
        e.view = &view;
        e.serial = view.serial();
        e.parent = parent;
        e.generation = view.displayGeneration();
        e.live = view.drawsLivePicture();
        e.device = t.concat(parentDevice);
        if (walked.wholePixels) {
            Rect opaque = view.opaqueArea();
            if (Box ignored; !opaque.isEmpty() && !exactBox(e.device, opaque, ignored))
                walked.wholePixels = false;
        }
        e.bounds = b;
        e.alpha = alpha * a;
        e.clip = clip;
        e.innerClip = innerClip;
        e.clipExact = clipExact;
        e.rasterize = view.shouldRasterize();
        e.clips = view.clipsToBounds();
        e.cornerRadius = view.cornerRadius();
        e.borderWidth = view.borderWidth();
        e.background = view.presentationBackgroundColor();
        e.borderColor = view.borderColor();
        e.shadow = view.shadow();
        Rect own = view.drawingArea(b).unionWith(b);
        if (e.shadow.opacity > 0) {
            double spread
                = e.shadow.radius + std::abs(e.shadow.offset.width) + std::abs(e.shadow.offset.height);
            own = own.unionWith(b.insetBy(-spread, -spread));
        }
        // Two points around it, for strokes on the edge and part-covered pixels.
        e.reach = boxAround(e.device, own.insetBy(-2, -2));
        std::size_t index = out.size();
        out.push_back(std::move(e));
        if (view.clipsToBounds() || view.shouldRasterize()) {
            Box inside;
            bool exact = exactBox(out[index].device, b, inside) && view.cornerRadius() <= 0;
            if (!exact)
                inside = boxAround(out[index].device, b);
            clip = clip.intersect(inside);
            innerClip = innerClip.intersect(inside);
            clipExact = clipExact && exact;
        }
        if (movesWhole(view))
            innerClip = kEverywhere;
        AffineTransform device = out[index].device;
        for (auto& subview : view.subviews())
            walk(*subview, device, clip, innerClip, clipExact, alpha * a, view.serial(), out, walked);
        out[index].end = out.size();
    }

    // Marks the children (entry indices in drawing order) whose old places
    // are out of the longest increasing run of old places.
    void markOutOfOrder(const std::vector<std::size_t>& children, const std::vector<std::size_t>& match,
        std::vector<bool>& marked)
    {
        bool ordered = true;
        for (std::size_t k = 1; k < children.size() && ordered; ++k)
            ordered = match[children[k - 1]] < match[children[k]];
        if (ordered)
            return;
        // Patience sorting: tails[l] ends the best run of length l + 1.
        std::vector<std::size_t> tails, previous(children.size(), SIZE_MAX), tailAt;
        for (std::size_t k = 0; k < children.size(); ++k) {
            std::size_t old = match[children[k]];
            auto at = std::lower_bound(tails.begin(), tails.end(), old);
            std::size_t l = at - tails.begin();
            if (at == tails.end()) {
                tails.push_back(old);
                tailAt.push_back(k);
            } else {
                *at = old;
                tailAt[l] = k;
            }
            previous[k] = l > 0 ? tailAt[l - 1] : SIZE_MAX;
        }
        std::vector<bool> kept(children.size(), false);
        for (std::size_t k = tailAt.back(); k != SIZE_MAX; k = previous[k])
            kept[k] = true;
        for (std::size_t k = 0; k < children.size(); ++k)
            if (!kept[k])
                marked[children[k]] = true;
    }

    // `r` less `keep`, as up to four boxes.
    void subtract(const Box& r, const Box& keep, std::vector<Box>& out)
    {
        Box k = r.intersect(keep);
        if (k.empty()) {
            out.push_back(r);
            return;
        }
        auto add = [&](Box b) {
            if (!b.empty())
                out.push_back(b);
        };
        add({ r.x0, r.y0, r.x1, k.y0 });
        add({ r.x0, k.y1, r.x1, r.y1 });
        add({ r.x0, k.y0, k.x0, k.y1 });
        add({ k.x1, k.y0, r.x1, k.y1 });
    }

} // namespace

ScreenCompositor::Box ScreenCompositor::Box::intersect(const Box& o) const
{
    Box b { std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1) };
    if (b.empty())
        return {};
    return b;
}

ScreenCompositor::ScreenCompositor(double scale)
    : m_scale(scale)
{
}

ScreenCompositor::~ScreenCompositor()
{
    dropRing();
    if (m_surface)
        cairo_surface_destroy(m_surface);
}

void ScreenCompositor::setRedrawsOnlyChanges(bool on) { g_onlyChanges = on; }

bool ScreenCompositor::redrawsOnlyChanges() { return g_onlyChanges; }

void ScreenCompositor::setChecksFrames(bool on) { checksFrames() = on; }

// Paints the kept frame (ring included) and a fresh full draw side by side
// and logs the box where they differ.
void ScreenCompositor::checkAgainstFullDraw(bool clear)
{
    auto* kept = cairo_image_surface_create(CAIRO_FORMAT_RGB24, m_width, m_height);
    auto* fresh = cairo_image_surface_create(CAIRO_FORMAT_RGB24, m_width, m_height);
    cairo_t* cr = cairo_create(kept);
    paint(cr);
    cairo_destroy(cr);
    drawInto(fresh, nullptr, clear, 0, 0);
    cairo_surface_flush(kept);
    cairo_surface_flush(fresh);
    Box differ { INT_MAX, INT_MAX, INT_MIN, INT_MIN };
    const int stride = cairo_image_surface_get_stride(kept);
    const unsigned char* a = cairo_image_surface_get_data(kept);
    const unsigned char* b = cairo_image_surface_get_data(fresh);
    for (int y = 0; y < m_height; ++y) {
        auto* ra = reinterpret_cast<const std::uint32_t*>(a + std::ptrdiff_t(y) * stride);
        auto* rb = reinterpret_cast<const std::uint32_t*>(b + std::ptrdiff_t(y) * stride);
        for (int x = 0; x < m_width; ++x) {
            if ((ra[x] ^ rb[x]) & 0xffffffu) {
                differ = { std::min(differ.x0, x), std::min(differ.y0, y), std::max(differ.x1, x + 1),
                    std::max(differ.y1, y + 1) };
            }
        }
    }
    cairo_surface_destroy(kept);
    cairo_surface_destroy(fresh);
    m_mismatch = differ.empty() ? Box {} : differ;
    if (!m_mismatch.empty()) {
        foundation::Log::warning("kept screen differs from a full draw in pixels ("
            + std::to_string(differ.x0) + ", " + std::to_string(differ.y0) + ")-(" + std::to_string(differ.x1)
            + ", " + std::to_string(differ.y1) + ")");
    }
}

double ScreenCompositor::scale() const { return m_scale > 0 ? m_scale : Screen::main().scale(); }

void ScreenCompositor::record(std::vector<Entry>& out, Walk& walked) const
{
    double s = scale();
    Box screen { 0, 0, m_width, m_height };
    for (auto& window : Application::shared().windows())
        walk(*window, AffineTransform::scale(s, s), screen, kEverywhere, true, 1, 0, out, walked);
}

// Black first, as on a fresh screen, when an opaque view lies at a fraction
// of a pixel: the renderer may leave undrawn what it seems to hide, and its
// edge blends over what is there. With every opaque piece on whole pixels
// every pixel is drawn in full.
void ScreenCompositor::drawAll(bool clear)
{
    dropRing();
    drawInto(m_surface, nullptr, clear, 0, 0);
    m_report.damagedPixels = double(m_width) * m_height;
}

// A box starts black, as a fresh screen does, so what it shows does not
// depend on what was there before; whole-pixel shifts draw the same pixels.
void ScreenCompositor::drawBox(cairo_surface_t* surface, const Box& box, int dx, int dy)
{
    drawInto(surface, &box, true, dx, dy);
}

void ScreenCompositor::drawInto(cairo_surface_t* surface, const Box* box, bool clear, int dx, int dy)
{
    cairo_t* cr = cairo_create(surface);
    cairo_translate(cr, dx, dy);
    if (box) {
        cairo_rectangle(cr, box->x0, box->y0, box->x1 - box->x0, box->y1 - box->y0);
        cairo_clip(cr);
    }
    if (clear) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
    }
    double s = scale();
    cairo_scale(cr, s, s);
    Renderer::drawScreen(cr);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        m_drawFailed = true; // what came after the failure is missing from the frame
    cairo_destroy(cr);
}

// Each box is drawn on its own, so the views outside it are passed over;
// what lies in the ring's rows goes there, in one or two runs of rows.
void ScreenCompositor::drawBoxes(const std::vector<Box>& boxes)
{
    for (const auto& box : boxes) {
        if (!m_ring.surface) {
            drawBox(m_surface, box, 0, 0);
            continue;
        }
        const Box& area = m_ring.area;
        Box inRing = box.intersect(area);
        std::vector<Box> outside;
        subtract(box, area, outside);
        for (const auto& b : outside)
            drawBox(m_surface, b, 0, 0);
        int y = inRing.y0;
        while (y < inRing.y1) {
            int row = ringRow(y);
            int rows = std::min(inRing.y1 - y, (area.y1 - area.y0) - row);
            drawBox(m_ring.surface, { inRing.x0, y, inRing.x1, y + rows }, -area.x0, row - y);
            y += rows;
        }
    }
}

int ScreenCompositor::ringRow(int y) const
{
    int h = m_ring.area.y1 - m_ring.area.y0;
    return ((y - m_ring.area.y0 + m_ring.offset) % h + h) % h;
}

namespace {
    void copyRows(cairo_surface_t* from, int fromX, int fromY, cairo_surface_t* to, int toX, int toY,
        int width, int rows)
    {
        unsigned char* src = cairo_image_surface_get_data(from);
        unsigned char* dst = cairo_image_surface_get_data(to);
        int srcStride = cairo_image_surface_get_stride(from), dstStride = cairo_image_surface_get_stride(to);
        for (int r = 0; r < rows; ++r)
            std::memcpy(dst + std::size_t(toY + r) * dstStride + std::size_t(toX) * 4,
                src + std::size_t(fromY + r) * srcStride + std::size_t(fromX) * 4, std::size_t(width) * 4);
    }
}

// A vertical scroll of the list over `area` by dy pixels: the ring turns.
// The first one copies the list's rows into a ring of their own.
void ScreenCompositor::turnRing(std::uint64_t serial, const Box& area, int dy)
{
    if (m_ring.surface && (m_ring.serial != serial || !(m_ring.area == area)))
        flattenRing();
    int h = area.y1 - area.y0;
    if (!m_ring.surface) {
        cairo_surface_flush(m_surface);
        m_ring.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, area.x1 - area.x0, h);
        copyRows(m_surface, area.x0, area.y0, m_ring.surface, 0, 0, area.x1 - area.x0, h);
        cairo_surface_mark_dirty(m_ring.surface);
        m_ring.serial = serial;
        m_ring.area = area;
        m_ring.offset = 0;
    }
    m_ring.offset = ((m_ring.offset - dy) % h + h) % h;
}

// The ring's rows back into the frame, in screen order.
void ScreenCompositor::flattenRing()
{
    if (!m_ring.surface)
        return;
    cairo_surface_flush(m_ring.surface);
    cairo_surface_flush(m_surface);
    const Box& a = m_ring.area;
    int h = a.y1 - a.y0, first = h - m_ring.offset;
    copyRows(m_ring.surface, 0, m_ring.offset, m_surface, a.x0, a.y0, a.x1 - a.x0, first);
    copyRows(m_ring.surface, 0, 0, m_surface, a.x0, a.y0 + first, a.x1 - a.x0, m_ring.offset);
    cairo_surface_mark_dirty(m_surface);
    dropRing();
}

void ScreenCompositor::dropRing()
{
    if (m_ring.surface)
        cairo_surface_destroy(m_ring.surface);
    m_ring = {};
}

// Row by row, in the order that reads each row before it is overwritten.
void ScreenCompositor::moveInPlace(const Box& area, int dx, int dy)
{
    flattenRing();
    Box to = area.intersect(area.shifted(dx, dy));
    if (to.empty())
        return;
    cairo_surface_flush(m_surface);
    unsigned char* data = cairo_image_surface_get_data(m_surface);
    int stride = cairo_image_surface_get_stride(m_surface);
    std::size_t bytes = std::size_t(to.x1 - to.x0) * 4;
    auto row = [&](int y) {
        std::memmove(data + std::size_t(y) * stride + std::size_t(to.x0) * 4,
            data + std::size_t(y - dy) * stride + std::size_t(to.x0 - dx) * 4, bytes);
    };
    if (dy > 0)
        for (int y = to.y1 - 1; y >= to.y0; --y)
            row(y);
    else
        for (int y = to.y0; y < to.y1; ++y)
            row(y);
    cairo_surface_mark_dirty(m_surface);
}

// Into an opaque image (a screenshot, a host's buffer) the rows are copied
// as they are, within the clip's boxes; elsewhere Cairo paints them.
void ScreenCompositor::paint(cairo_t* cr) const
{
    // A surface in error would put `cr` in error too (a host's window).
    if (!m_surface || failed())
        return;
    cairo_surface_t* target = cairo_get_target(cr);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    double ox = 0, oy = 0;
    cairo_surface_get_device_offset(target, &ox, &oy);
    double tx = m.x0 + ox, ty = m.y0 + oy;
    auto format = cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE
        ? cairo_image_surface_get_format(target)
        : CAIRO_FORMAT_INVALID;
    cairo_rectangle_list_t* clips = cairo_copy_clip_rectangle_list(cr);
    // (The frame's unused alpha bytes are not copied into a target that reads them.)
    bool plain = format == CAIRO_FORMAT_RGB24 && m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0
        && nearWhole(tx) && nearWhole(ty) && clips->status == CAIRO_STATUS_SUCCESS;
    if (plain) {
        cairo_surface_flush(target);
        int dx = static_cast<int>(std::lround(tx)), dy = static_cast<int>(std::lround(ty));
        Box limit = Box { 0, 0, m_width, m_height }.intersect({ -dx, -dy,
            cairo_image_surface_get_width(target) - dx, cairo_image_surface_get_height(target) - dy });
        for (int k = 0; k < clips->num_rectangles; ++k) {
            const cairo_rectangle_t& r = clips->rectangles[k];
            Box box = Box { static_cast<int>(std::floor(r.x)), static_cast<int>(std::floor(r.y)),
                static_cast<int>(std::ceil(r.x + r.width)), static_cast<int>(std::ceil(r.y + r.height)) }
                          .intersect(limit);
            if (box.empty())
                continue;
            std::vector<Box> outside;
            if (m_ring.surface)
                subtract(box, m_ring.area, outside);
            else
                outside.push_back(box);
            for (const auto& b : outside)
                copyRows(m_surface, b.x0, b.y0, target, b.x0 + dx, b.y0 + dy, b.x1 - b.x0, b.y1 - b.y0);
            Box inRing = m_ring.surface ? box.intersect(m_ring.area) : Box {};
            for (int y = inRing.y0; y < inRing.y1;) {
                int row = ringRow(y);
                int rows = std::min(inRing.y1 - y, (m_ring.area.y1 - m_ring.area.y0) - row);
                copyRows(m_ring.surface, inRing.x0 - m_ring.area.x0, row, target, inRing.x0 + dx, y + dy,
                    inRing.x1 - inRing.x0, rows);
                y += rows;
            }
        }
        cairo_rectangle_list_destroy(clips);
        cairo_surface_mark_dirty(target);
        return;
    }
    cairo_rectangle_list_destroy(clips);
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, m_surface, 0, 0);
    cairo_paint(cr);
    if (m_ring.surface) {
        const Box& a = m_ring.area;
        int h = a.y1 - a.y0, first = h - m_ring.offset;
        // Ring rows from the offset on, then those before it.
        for (auto [top, rows, source] : { std::tuple { a.y0, first, a.y0 - m_ring.offset },
                 std::tuple { a.y0 + first, m_ring.offset, a.y0 + first } }) {
            if (rows <= 0)
                continue;
            cairo_save(cr);
            cairo_rectangle(cr, a.x0, top, a.x1 - a.x0, rows);
            cairo_clip(cr);
            cairo_set_source_surface(cr, m_ring.surface, a.x0, source);
            cairo_paint(cr);
            cairo_restore(cr);
        }
    }
    cairo_restore(cr);
}

bool ScreenCompositor::failed() const
{
    return m_drawFailed || (m_surface && cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS)
        || (m_ring.surface && cairo_surface_status(m_ring.surface) != CAIRO_STATUS_SUCCESS);
}

void ScreenCompositor::freshSurface(int width, int height)
{
    dropRing();
    if (m_surface)
        cairo_surface_destroy(m_surface);
    m_surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    m_width = width;
    m_height = height;
    m_valid = false;
    m_drawFailed = false;
}

// A Cairo error stays on its surface for good, and a frame drawn in part
// over a failed one would fail too: a failed frame is drawn again whole on
// new surfaces, and should that fail as well, the next frame is asked for at
// once (a still screen would otherwise stay black until something changed).
void ScreenCompositor::update()
{
    updateOnce();
    if (!failed()) {
        m_failing = false;
        return;
    }
    if (!m_failing) {
        cairo_status_t status = cairo_surface_status(m_surface);
        if (status == CAIRO_STATUS_SUCCESS && m_ring.surface)
            status = cairo_surface_status(m_ring.surface);
        foundation::Log::warning(std::string("a frame failed to draw (")
            + (status == CAIRO_STATUS_SUCCESS ? "its drawing context failed" : cairo_status_to_string(status))
            + "); drawn again whole");
    }
    m_failing = true;
    freshSurface(m_width, m_height);
    updateOnce();
    if (failed()) {
        freshSurface(m_width, m_height);
        Application::shared().setNeedsDisplay();
    } else {
        m_failing = false;
    }
}

void ScreenCompositor::updateOnce()
{
    auto& app = Application::shared();
    app.layoutIfNeeded();
    double s = scale();
    Size points = Screen::main().bounds().size;
    int width = static_cast<int>(std::ceil(points.width * s - 1e-6));
    int height = static_cast<int>(std::ceil(points.height * s - 1e-6));
    if (!m_surface || width != m_width || height != m_height)
        freshSurface(width, height);
    std::vector<Entry> now;
    now.reserve(m_record.size() + 16);
    Walk walked;
    record(now, walked);
    const bool provable = walked.provable;
    m_report = {};
    auto finish = [&](bool valid) {
        m_record = std::move(now);
        m_valid = valid;
        cairo_surface_flush(m_surface);
        if (m_ring.surface)
            cairo_surface_flush(m_ring.surface);
        app.clearNeedsDisplay();
    };
    auto full = [&] {
        drawAll(!walked.wholePixels);
        return finish(provable);
    };
    if (!m_valid || !provable || !g_onlyChanges)
        return full();

    std::unordered_map<std::uint64_t, std::size_t> before;
    before.reserve(m_record.size() * 2);
    for (std::size_t j = 0; j < m_record.size(); ++j)
        before.emplace(m_record[j].serial, j);
    std::vector<std::size_t> match(now.size(), SIZE_MAX);
    std::vector<bool> matched(m_record.size(), false);
    // Survivors keep their parent; among their siblings, those out of their
    // old order (all but the longest run that kept it) lie over others
    // differently and are drawn again whole.
    // (parent, entry) pairs, grouped by parent below: one sort instead of a
    // map of vectors made every frame.
    std::vector<std::pair<std::uint64_t, std::size_t>> survivors;
    survivors.reserve(now.size());
    for (std::size_t i = 0; i < now.size(); ++i) {
        auto it = before.find(now[i].serial);
        if (it == before.end())
            continue;
        if (m_record[it->second].parent != now[i].parent)
            return full();
        match[i] = it->second;
        matched[it->second] = true;
        survivors.emplace_back(now[i].parent, i);
    }
    std::sort(survivors.begin(), survivors.end());
    std::vector<bool> reordered(now.size(), false);
    std::vector<std::size_t> children;
    for (std::size_t k = 0; k < survivors.size();) {
        children.clear();
        const std::uint64_t parent = survivors[k].first;
        for (; k < survivors.size() && survivors[k].first == parent; ++k)
            children.push_back(survivors[k].second);
        markOutOfOrder(children, match, reordered);
    }

    // A list moved by whole pixels and nothing else.
    std::size_t mover = SIZE_MAX;
    int dx = 0, dy = 0;
    Box moved; // the list's pixels on screen
    for (std::size_t i = 0; i < now.size() && mover == SIZE_MAX; ++i) {
        if (match[i] == SIZE_MAX || reordered[i])
            continue;
        const Entry &n = now[i], &o = m_record[match[i]];
        if (n.bounds.origin == o.bounds.origin || !sameLooks(o, n) || !n.clips || n.cornerRadius > 0
            || n.borderWidth > 0 || n.alpha < 1 || !n.clipExact || !(n.clip == o.clip) || !movesWhole(*n.view)
            || !n.view->drawsOpaquely())
            continue;
        const AffineTransform &a = o.device, &b = n.device;
        if (a.a != b.a || a.b != b.b || a.c != b.c || a.d != b.d || !nearWhole(b.tx - a.tx)
            || !nearWhole(b.ty - a.ty))
            continue;
        Box frameNow, frameBefore;
        if (!exactBox(b, n.bounds, frameNow) || !exactBox(a, o.bounds, frameBefore)
            || !(frameNow == frameBefore))
            continue;
        if (ancestorHasBorder(*n.view))
            continue;
        Box inside = frameNow.intersect(n.clip);
        if (inside.empty())
            continue;
        mover = i;
        dx = static_cast<int>(std::lround(b.tx - a.tx));
        dy = static_cast<int>(std::lround(b.ty - a.ty));
        moved = inside;
    }
    const bool moving = mover != SIZE_MAX;
    const std::size_t moverEnd = moving ? now[mover].end : 0;
    const std::size_t oldMover = moving ? match[mover] : SIZE_MAX;
    const std::size_t oldMoverEnd = moving ? m_record[oldMover].end : 0;
    auto insideNew = [&](std::size_t i) { return moving && i > mover && i < moverEnd; };
    auto insideOld = [&](std::size_t j) { return moving && j > oldMover && j < oldMoverEnd; };

    std::vector<Box> damage;
    auto add = [&](const Box& b) {
        if (!b.empty())
            damage.push_back(b);
    };
    // Where an old entry's pixels are now: moved with the list when inside
    // it; else where they were, and, for what the move carried along, shifted.
    auto damageOld = [&](std::size_t j) {
        Box b = visibleBox(m_record[j]);
        if (insideOld(j)) {
            add(b.shifted(dx, dy).intersect(moved));
            return;
        }
        add(b);
        if (moving)
            add(b.intersect(moved).shifted(dx, dy).intersect(moved));
    };
    auto damageNew = [&](std::size_t i) { add(visibleBox(now[i])); };
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (i == mover)
            continue;
        if (moving && i >= moverEnd) // drawn over the list: drawn again over its moved pixels
            add(visibleBox(now[i]).intersect(moved));
        if (match[i] == SIZE_MAX) {
            damageNew(i);
            continue;
        }
        if (reordered[i]) {
            for (std::size_t k = i; k < now[i].end; ++k)
                damageNew(k);
            for (std::size_t k = match[i]; k < m_record[match[i]].end; ++k)
                damageOld(k);
            continue;
        }
        bool inside = insideNew(i);
        if (!sameWhenMoved(m_record[match[i]], now[i], inside, inside ? dx : 0, inside ? dy : 0)) {
            damageNew(i);
            damageOld(match[i]);
        }
    }
    for (std::size_t j = 0; j < m_record.size(); ++j) {
        if (moving && j >= oldMoverEnd) // carried along with the list's pixels
            add(visibleBox(m_record[j]).intersect(moved).shifted(dx, dy).intersect(moved));
        if (!matched[j])
            damageOld(j);
    }
    if (moving)
        subtract(moved, moved.shifted(dx, dy), damage); // the strip the move uncovers

    Box screen { 0, 0, m_width, m_height };
    cairo_region_t* region = cairo_region_create();
    for (const auto& box : damage) {
        Box b = box.intersect(screen);
        if (b.empty())
            continue;
        cairo_rectangle_int_t r { b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0 };
        cairo_region_union_rectangle(region, &r);
    }
    std::vector<Box> boxes;
    double area = 0;
    for (int k = 0, count = cairo_region_num_rectangles(region); k < count; ++k) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, k, &r);
        boxes.push_back({ r.x, r.y, r.x + r.width, r.y + r.height });
        area += double(r.width) * r.height;
    }
    cairo_region_destroy(region);
    if (area > kMostDamaged * m_width * m_height)
        return full();

    if (moving) {
        if (dx == 0)
            turnRing(now[mover].serial, moved, dy);
        else
            moveInPlace(moved, dx, dy);
        m_report.moved = true;
    }
    m_report.full = false;
    m_report.damagedPixels = area;
    drawBoxes(boxes);
    if (checksFrames()) {
        cairo_surface_flush(m_surface);
        if (m_ring.surface)
            cairo_surface_flush(m_ring.surface);
        checkAgainstFullDraw(!walked.wholePixels);
    }
    return finish(true);
}

} // namespace ui
