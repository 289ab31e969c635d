"""Signed distances in points, negative inside, for the image scripts here:
a shape is a function of (x, y) that answers how far the point lies outside."""
import math


def segment(ax, ay, bx, by, width):
    def d(x, y):
        px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
        t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
        return math.hypot(px - vx * t, py - vy * t) - width / 2
    return d


def polyline(points, width):
    parts = [segment(*points[i], *points[i + 1], width) for i in range(len(points) - 1)]
    return lambda x, y: min(p(x, y) for p in parts)


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(cx, cy, r, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - width / 2


def triangle(points):
    # Convex, points in clockwise order on screen: the largest edge distance.
    edges = []
    for i in range(3):
        (ax, ay), (bx, by) = points[i], points[(i + 1) % 3]
        nx, ny = by - ay, ax - bx
        length = math.hypot(nx, ny)
        edges.append((ax, ay, nx / length, ny / length))
    return lambda x, y: max((x - ax) * nx + (y - ay) * ny for ax, ay, nx, ny in edges)


def rounded_rect(x0, y0, x1, y1, r):
    cx, cy, hx, hy = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
    def d(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r
    return d


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def minus(shape, cut):
    return lambda x, y: max(shape(x, y), -cut(x, y))


SCALE = 2  # pixels per point; icons are written as name@2x.png


def icon(name, size, layers):
    """Paints layers, a list of (shape, (r, g, b)) in order, anti-aliased, into name@2x.png."""
    from png_file import png
    w, h = int(size[0] * SCALE), int(size[1] * SCALE)
    def pixel(px, py):
        x, y = (px + 0.5) / SCALE, (py + 0.5) / SCALE
        out = [0.0, 0.0, 0.0, 0.0]
        for shape, colour in layers:
            a = max(0.0, min(1.0, 0.5 - shape(x, y) * SCALE))
            if a <= 0:
                continue
            for i in range(3):
                out[i] = colour[i] * a + out[i] * (1 - a)
            out[3] = a + out[3] * (1 - a)
        if out[3] <= 0:
            return (0, 0, 0, 0)
        # PNG stores straight (not premultiplied) colour.
        return tuple(int(round(min(255, c / out[3] if out[3] < 1 else c))) for c in out[:3]) + (int(round(out[3] * 255)),)
    png("%s@2x.png" % name, w, h, pixel)
