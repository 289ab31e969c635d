#!/usr/bin/env python3
"""Draws the options panel's icons (brightness ends, font size steps, line
spacing choices, background selection mark) and the settings pages' back
arrow. Plain Python (zlib); run it from this folder to refresh the PNGs."""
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

def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)

def minus(shape, cut):
    return lambda x, y: max(shape(x, y), -cut(x, y))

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
        # PNG stores straight (not premultiplied) colour.
        return tuple(int(round(min(255, c / out[3] if out[3] < 1 else c))) for c in out[:3]) + (int(round(out[3] * 255)),)
    png("%s@2x.png" % name, w, h, pixel)

LIGHT = (200, 200, 200)
ORANGE = (237, 148, 75)

# Brightness ends: a small dim sun and a large bright one.
def sun(cx, cy, core, inner, outer, width):
    return union(circle(cx, cy, core), *[segment(cx + inner * math.cos(a), cy + inner * math.sin(a),
                                                cx + outer * math.cos(a), cy + outer * math.sin(a), width)
                                        for a in [i * math.pi / 4 for i in range(8)]])

icon("read_brightness_low_night", (18, 18), [(minus(sun(9, 9, 3.2, 5.2, 7.2, 1.3), circle(9, 9, 2.0)), (140, 140, 140))])
icon("read_brightness_high", (24, 24), [(sun(12, 12, 4.6, 7, 10.5, 1.8), LIGHT)])

# Font size steps: a letter-like glyph drawn from strokes, with a minus or plus mark.
def glyph(x, y, h, width):
    top = (x + h * 0.35, y)
    return union(segment(x, y + h, top[0], top[1], width), segment(top[0], top[1], x + h * 0.7, y + h, width),
                 segment(x + h * 0.16, y + h * 0.6, x + h * 0.54, y + h * 0.6, width))

icon("read_font size_ small_night", (44, 24), [(union(glyph(8, 7, 11, 1.6), segment(25, 13, 35, 13, 1.8)), LIGHT)])
icon("read_font size_big_night", (44, 24), [(union(glyph(6, 4, 16, 2.0), segment(25, 13, 35, 13, 1.8),
                                                   segment(30, 8, 30, 18, 1.8)), LIGHT)])

# Line spacing: four lines, close (3), middle (2) or wide (1).
def lines(gap):
    top = 12 - gap * 1.5
    return union(*[segment(8, top + i * gap, 32, top + i * gap, 1.6) for i in range(4)])

icon("read_lineheight_3_night", (40, 24), [(lines(4.0), LIGHT)])
icon("read_lineheight_2_night", (40, 24), [(lines(5.5), LIGHT)])
icon("read_lineheight_1_night", (40, 24), [(lines(7.0), LIGHT)])

# Selection mark over a 33 pt background button: an orange ring with a tick badge.
icon("read_menu_bg_selected", (39, 39), [(ring(19.5, 19.5, 17.5, 2.4), ORANGE), (circle(31, 31, 6.5), ORANGE),
                                          (polyline([(28, 31), (30.5, 33.5), (34.5, 28.5)], 1.6), (255, 255, 255))])

# Back arrow of pushed settings pages.
icon("fanhui", (30, 30), [(polyline([(17, 7), (9, 15), (17, 23)], 2.4), (255, 255, 255))])
