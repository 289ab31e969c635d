// Renderer draws view trees with Cairo: each view's background, border,
// shadow and content, then its subviews, using the values on screen now
// (running animations included). Drawing never changes a view, except that
// pending layout runs first.
#pragma once

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

#include <memory>

typedef struct _cairo cairo_t;

namespace ui {

class Renderer {
public:
    // Draws `view` placed in its superview's coordinates (cr is in those).
    static void drawTree(cairo_t* cr, View& view);
    // Draws the view's own content and subviews in its bounds coordinates,
    // ignoring where it sits and its alpha, as a snapshot does.
    static void drawContent(cairo_t* cr, View& view);
    // Every visible window, lowest level first, over black, in points.
    static void drawScreen(cairo_t* cr);

    // The view's bounds as an image at `scale` (0: the screen's scale).
    static std::shared_ptr<Image> snapshot(View& view, double scale = 0, bool opaque = false);
    // The whole screen at its scale (750 x 1334 pixels on the default screen).
    static std::shared_ptr<Image> snapshotScreen();
    // Draws a view that keeps its bitmap (shouldRasterize) into that bitmap
    // now, at `scale` (0: the screen's), so the frame that first shows it
    // only copies it; nothing when the bitmap is fresh or the view animates.
    static void rasterize(View& view, double scale = 0);

private:
    static bool fillRaster(View& view, const Rect& bounds, double scale);
    static bool drawRasterized(cairo_t* cr, View& view, const Rect& bounds);
    static void drawInPerspective(cairo_t* cr, View& view, const Rect& bounds, double alpha);
};

} // namespace ui
