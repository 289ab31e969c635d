#!/usr/bin/env python3
"""Draws the Wi-Fi transfer page's state images: a Wi-Fi mark on a round
badge, blue while waiting for a browser ("wifiLink") and green with a tick
once a browser is connected ("wifiLinkSuccess"). Plain Python (zlib); run it
from this folder to refresh the PNGs."""
import math

from png_file import png
from shapes import circle, segment

SCALE = 2
SIZE = 140  # points

def clamp(v):
    return max(0.0, min(1.0, v))

def coverage(d):
    # d in points, negative inside; one pixel of soft edge.
    return clamp(0.5 - d * SCALE)

def arc(cx, cy, r, width, half_angle):
    # A ring segment opening upwards, with round ends.
    def d(x, y):
        dx, dy = x - cx, y - cy
        angle = math.atan2(dx, -dy)
        if abs(angle) <= half_angle:
            return abs(math.hypot(dx, dy) - r) - width / 2
        ex = cx + r * math.sin(math.copysign(half_angle, angle))
        ey = cy - r * math.cos(half_angle)
        return math.hypot(x - ex, y - ey) - width / 2
    return d

def blend(under, over, alpha):
    return tuple(u * (1 - alpha) + o * alpha for u, o in zip(under, over))

def draw(path, top, bottom, tick):
    c = SIZE / 2
    badge = circle(c, c, 62)
    halo = circle(c, c, 69)
    base_y = c + 26
    marks = [arc(c, base_y, r, 9, math.radians(45)) for r in (22, 40, 58)]
    dot = circle(c, base_y, 7)
    tick_badge = circle(c + 44, c + 44, 20)
    tick_mark = [segment(c + 34, c + 44, c + 41, c + 51, 5), segment(c + 41, c + 51, c + 54, c + 37, 5)]

    def pixel(px, py):
        x, y = (px + 0.5) / SCALE, (py + 0.5) / SCALE
        colour, alpha = (0.0, 0.0, 0.0), 0.0
        # soft halo
        a = coverage(halo(x, y)) * 0.18
        colour, alpha = top, a
        t = clamp((y - (c - 62)) / 124)
        fill = tuple(tv * (1 - t) + bv * t for tv, bv in zip(top, bottom))
        a = coverage(badge(x, y))
        colour = blend(colour, fill, a) if alpha > 0 else fill
        alpha = alpha + a * (1 - alpha)
        ink = max(coverage(min(m(x, y) for m in marks)), coverage(dot(x, y)))
        colour = blend(colour, (255, 255, 255), ink)
        if tick:
            ring = coverage(tick_badge(x, y) - 3)
            colour = blend(colour, (255, 255, 255), ring)
            alpha = alpha + ring * (1 - alpha)
            inner = coverage(tick_badge(x, y))
            colour = blend(colour, (46, 158, 91), inner)
            mark = coverage(min(s(x, y) for s in tick_mark))
            colour = blend(colour, (255, 255, 255), mark * inner)
        return (int(round(colour[0])), int(round(colour[1])), int(round(colour[2])), int(round(alpha * 255)))

    png(path, SIZE * SCALE, SIZE * SCALE, pixel)

draw("wifiLink@2x.png", (88, 170, 236), (38, 132, 214), False)
draw("wifiLinkSuccess@2x.png", (98, 200, 140), (46, 158, 91), True)
