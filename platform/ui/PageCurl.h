// PageCurl draws one frame of a sheet turning over, from kept bitmaps only:
// the sheet's front, its back, and the page lying underneath. The sheet rolls
// over a cylinder whose axis the finger sets; every output pixel is mapped
// back by its signed distance to the axis. In front of the roll the flat
// front shows, on the roll the front (lower half) or the back (upper half),
// shaded by the slope, and past it the back lying flat or the page beneath,
// darkened near the roll. The spine is the left edge (x = 0).
#pragma once

#include "platform/ui/Geometry.h"

typedef struct _cairo_surface cairo_surface_t;

namespace ui {

struct PageCurlGeometry {
    Point axis; // a point on the roll's axis, in points
    Point normal { 1, 0 }; // unit vector across the axis, toward the free edge
    double radius = 0; // 0: the sheet lies flat

    bool isFlat() const { return radius <= 0; }
    // The roll that brings the sheet's point `corner` under the finger, the
    // finger kept where the sheet stays fastened at the spine.
    static PageCurlGeometry fromFinger(Size page, Point corner, Point finger, double maxRadius);
};

class PageCurl {
public:
    // Default largest roll, as a share of the page's width.
    static constexpr double kRadiusShare = 0.1;
    // How much darker the page beneath is right at the roll.
    static constexpr double kShadowStrength = 0.45;

    // Writes the frame into `out`. All four surfaces are RGB24 or ARGB32
    // images of the same pixel size, `scale` pixels per point; `back` is the
    // back page as it reads once turned over (the sheet's point (x, y) shows
    // its pixel at (width - x, y)). Rows are shared out between the calling
    // thread and one of the global queue's.
    static void render(cairo_surface_t* out, cairo_surface_t* front, cairo_surface_t* back,
        cairo_surface_t* under, double scale, const PageCurlGeometry& geometry);
};

} // namespace ui
