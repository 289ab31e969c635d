// Cairo's image backend keeps the map between device pixels and a source
// bitmap's in 16.16 fixed point. A bitmap drawn squeezed or stretched past
// what that holds (a snapshot shrunk to a few thousandths of a point) fails
// to paint with an "out of memory" status, and the failure stays on the
// target surface for good. Drawing code asks here first and draws nothing
// at such a scale: what it would show is far below a pixel.
#pragma once

typedef struct _cairo cairo_t;
typedef struct _cairo_matrix cairo_matrix_t;

namespace ui {

// Whether one unit of `cr`'s user space, at its matrix now and its target's
// device scale, maps to a size Cairo can paint a bitmap at: invertible and
// finite, with neither the map nor its inverse beyond kMostPixelsPerUnit.
bool paintableScale(cairo_t* cr);
// The same once `transform` is applied to `cr` (so a caller can keep from
// applying one that Cairo would refuse, which stops all drawing through `cr`).
bool paintableScale(cairo_t* cr, const cairo_matrix_t& transform);

// Well inside the fixed-point range (32767) on either side.
constexpr double kMostPixelsPerUnit = 16384;

} // namespace ui
