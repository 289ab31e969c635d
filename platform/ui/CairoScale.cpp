/*
 * Tells whether a bitmap can be painted at the current scale by checking the largest matrix entry
 * and the largest entry of its inverse, both in device pixels.
 */
#include "platform/ui/CairoScale.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

namespace ui {

bool paintableScale(cairo_t* cr, const cairo_matrix_t& transform)
{
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        return false;
    cairo_matrix_t current, m;
    cairo_get_matrix(cr, &current);
    cairo_matrix_multiply(&m, &transform, &current);
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(cairo_get_group_target(cr), &sx, &sy);
    const double xx = m.xx * sx, xy = m.xy * sx, yx = m.yx * sy, yy = m.yy * sy;
    const double det = xx * yy - xy * yx;
    // Zero is ruled out before the division below. A uniform scale of 0.00001 gives a determinant
    // of 1e-10 and an inverse of 100000, which is refused.
    if (!std::isfinite(det) || det == 0 || !std::isfinite(m.x0) || !std::isfinite(m.y0))
        return false;
    const double most = std::max({ std::abs(xx), std::abs(xy), std::abs(yx), std::abs(yy) });
    // The inverse's entries are the same four over the determinant.
    return most <= kMostPixelsPerUnit && most / std::abs(det) <= kMostPixelsPerUnit;
}

bool paintableScale(cairo_t* cr)
{
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    return paintableScale(cr, identity);
}

} // namespace ui
