// ScreenCompositor keeps the last frame's pixels and, each frame, draws again
// only what changed since: it records where every view drew and in what
// state, compares that with the record of the frame before, and redraws the
// boxes that differ, clipped. A list scrolled by whole pixels, opaque and
// plainly placed, is not drawn again: its pixels are kept in a band of rows
// used as a ring, and a vertical scroll only turns the ring (a sideways one
// moves the pixels in place), so only the strip it uncovers and what really
// changed in it are drawn. Whatever it cannot account for (a view in
// perspective, a view moved to another superview, most of the screen
// changed) is a full redraw, which is always what a fresh drawScreen gives.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <optional>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace ui {

class ScreenCompositor {
public:
    // `scale`: pixels per point of the kept frame (0: the screen's).
    explicit ScreenCompositor(double scale = 0);
    ~ScreenCompositor();
    ScreenCompositor(const ScreenCompositor&) = delete;
    ScreenCompositor& operator=(const ScreenCompositor&) = delete;

    // Brings the kept frame up to date with the views (laying them out first).
    // A frame that fails to draw is drawn again whole; at worst the frame
    // stays black, and the next one, asked for then, draws everything.
    void update();
    // Paints the kept frame at `cr`'s origin, one pixel per unit (its size
    // is the screen's at the scale).
    void paint(cairo_t* cr) const;
    double scale() const;
    // The next update draws everything again.
    void invalidate() { m_valid = false; }
    // Off: every update draws everything (for comparing, and a way back).
    static void setRedrawsOnlyChanges(bool on);
    static bool redrawsOnlyChanges();
    // On (or READER_CHECK_FRAMES=1): every frame drawn in part is compared
    // with a full draw, and the box of pixels that differ is logged as a
    // warning. About doubles a frame's cost; for finding views that change
    // without setNeedsDisplay.
    static void setChecksFrames(bool on);

    // What the last update did, for tests and benches.
    struct Report {
        bool full = true;
        bool moved = false;
        double damagedPixels = 0;
    };
    const Report& lastReport() const { return m_report; }

    // A box of device pixels.
    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool empty() const { return x1 <= x0 || y1 <= y0; }
        Box intersect(const Box& o) const;
        Box shifted(int dx, int dy) const { return { x0 + dx, y0 + dy, x1 + dx, y1 + dy }; }
        bool operator==(const Box&) const = default;
    };
    // The box of the last checked frame's differing pixels (empty: none).
    const Box& lastMismatch() const { return m_mismatch; }
    // One view as drawn in a frame, in drawing order.
    struct Entry {
        const View* view = nullptr; // for this frame only
        std::uint64_t serial = 0;
        std::uint64_t parent = 0;
        std::uint64_t generation = 0;
        std::size_t end = 0; // one past the last entry of its subtree
        AffineTransform device; // bounds coordinates to device pixels
        Rect bounds;
        double alpha = 1; // its own times its ancestors'
        Box clip; // what its ancestors let it draw into
        Box innerClip; // the same from its ancestors inside the nearest list only
        bool clipExact = true; // the clip is exactly that box
        Box reach; // where it draws itself (not its subviews), before the clip
        bool rasterize = false;
        bool live = false; // drawsLivePicture: never the same as before
        bool clips = false;
        double cornerRadius = 0;
        double borderWidth = 0;
        std::optional<Color> background;
        Color borderColor;
        Shadow shadow;
    };

    // What a record found besides its entries.
    struct Walk {
        bool provable = true; // nothing in perspective
        bool wholePixels = true; // every view's opaque area on whole pixels, unrotated
    };

private:
    void updateOnce();
    // Whether a draw failed or a kept surface is in error.
    bool failed() const;
    // New, blank kept surfaces (no ring); the next update draws everything.
    void freshSurface(int width, int height);
    void record(std::vector<Entry>& out, Walk& walked) const;
    void drawAll(bool clear);
    void drawBoxes(const std::vector<Box>& boxes);
    // Draws the screen's `box` into `surface`, whose pixel (0, 0) is the
    // screen's (-dx, -dy).
    void drawBox(cairo_surface_t* surface, const Box& box, int dx, int dy);
    // The screen drawn into `surface` (shifted, within `box` if given,
    // over black first if `clear`).
    void drawInto(cairo_surface_t* surface, const Box* box, bool clear, int dx, int dy);
    void moveInPlace(const Box& area, int dx, int dy);
    int ringRow(int y) const;
    void turnRing(std::uint64_t serial, const Box& area, int dy);
    void flattenRing();
    void dropRing();
    void checkAgainstFullDraw(bool clear);

    double m_scale;
    cairo_surface_t* m_surface = nullptr;
    // The rows of a scrolled list, turned instead of moved: screen row y of
    // `area` is row ringRow(y) of `surface`.
    struct Ring {
        std::uint64_t serial = 0;
        Box area;
        int offset = 0;
        cairo_surface_t* surface = nullptr;
    } m_ring;
    int m_width = 0, m_height = 0;
    bool m_valid = false;
    bool m_drawFailed = false; // since the surfaces were made
    bool m_failing = false; // the last frame failed (logged once)
    std::vector<Entry> m_record;
    Report m_report;
    Box m_mismatch;
};

} // namespace ui
