#!/usr/bin/env python3
"""Draws the chapter list's close tab (a slim tab on the right edge with a
left chevron) and its fast-scroll handle (a pill with up and down arrows),
day and night. Plain Python (zlib); run it from this folder to refresh."""
import math

from png_file import png

SCALE = 2  # pixels per point; files are written as name@2x.png

# Signed distances in points: negative inside.
def segment(ax, ay, bx, by, width):
    def d(x, y):
        px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
        t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
        return math.hypot(px - vx * t, py - vy * t) - width / 2
    return d

def polyline(points, width):
    parts = [segment(*points[i], *points[i + 1], width) for i in range(len(points) - 1)]
    return lambda x, y: min(p(x, y) for p in parts)

def triangle(points):
    # Convex, points in clockwise order on screen: the largest edge distance.
    edges = []
    for i in range(3):
        (ax, ay), (bx, by) = points[i], points[(i + 1) % 3]
        nx, ny = by - ay, ax - bx
        length = math.hypot(nx, ny)
        edges.append((ax, ay, nx / length, ny / length))
    return lambda x, y: max((x - ax) * nx + (y - ay) * ny for ax, ay, nx, ny in edges)

def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)

def rounded_rect(x0, y0, x1, y1, r):
    cx, cy, hx, hy = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
    def d(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r
    return d

def icon(name, size, layers):
    """layers: list of (shape, (r, g, b)) painted in order."""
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
        return tuple(int(round(min(255, c / out[3] if out[3] < 1 else c))) for c in out[:3]) + (int(round(out[3] * 255)),)
    png("%s@2x.png" % name, w, h, pixel)

def tab(name, fill, mark):
    # 12 x 76 points, flat on the right (the screen's edge), rounded on the left;
    # narrow enough to leave a paid row's mark clear.
    body = rounded_rect(0.5, 0.5, 24, 75.5, 6)
    icon(name, (12, 76), [(body, fill), (polyline([(8, 31.5), (4.2, 38), (8, 44.5)], 1.6), mark)])

def handle(name, fill, mark):
    # 44 x 50 points of touch; the pill sits at the right edge, clear of a paid row's mark.
    pill = rounded_rect(29.5, 5, 42.5, 45, 6.5)
    arrows = union(triangle([(36, 13), (39.5, 19), (32.5, 19)]), triangle([(32.5, 31), (39.5, 31), (36, 37)]))
    icon(name, (44, 50), [(pill, fill), (arrows, mark)])

tab("list_btn_back", (58, 58, 58), (235, 235, 235))
tab("list_btn_back_hightlight", (58, 58, 58), (255, 108, 16))
tab("list_btn_back_night", (45, 45, 45), (120, 120, 120))
handle("directory_drag_button_day", (150, 150, 150), (250, 250, 250))
handle("directory_drag_button_night", (60, 60, 60), (140, 140, 140))
