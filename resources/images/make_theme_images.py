#!/usr/bin/env python3
"""Draws the reading themes' images: page backgrounds, battery frames and the
options panel's swatches. Plain Python (zlib) so it runs anywhere; run it from
this folder to refresh the PNGs after changing a colour here."""
import math

from png_file import png

def hex_rgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))

def clamp(v):
    return max(0, min(255, int(round(v))))

def grain(x, y):
    # Cheap deterministic fibre-like texture, the same on every run.
    return (math.sin(x * 0.37 + y * 0.11) + math.sin(x * 0.05 - y * 0.29) + math.sin((x + y) * 0.013)) / 3

THEMES = [
    # name, page colour, texture strength
    ("sheepskin", "E8D9B8", 6.0),
    ("green", "CDE6CF", 2.0),
    ("yellow", "F4E9C6", 2.0),
    ("white", "F6F6F4", 1.0),
    ("pink", "F5E0E2", 2.0),
]

def background(name, colour, strength, width, height):
    r, g, b = hex_rgb(colour)
    def pixel(x, y):
        d = grain(x, y) * strength
        return (clamp(r + d), clamp(g + d), clamp(b + d * 1.2), 255)
    png("%s@2x.png" % name, width, height, pixel)

def battery(name, colour):
    r, g, b = hex_rgb(colour)
    w, h = 50, 24  # 25 x 12 points at scale 2
    def pixel(x, y):
        body = x < w - 4
        edge = body and (x < 2 or x >= w - 6 or y < 2 or y >= h - 2)
        cap = not body and 7 <= y < h - 7
        return (r, g, b, 255) if edge or cap else (0, 0, 0, 0)
    png("%s@2x.png" % name, w, h, pixel)

def swatch(name, colour, ring):
    r, g, b = hex_rgb(colour)
    rr, rg, rb = hex_rgb(ring)
    size = 72
    def pixel(x, y):
        d = math.hypot(x - size / 2 + 0.5, y - size / 2 + 0.5)
        if d > size / 2:
            return (0, 0, 0, 0)
        if d > size / 2 - 3:
            return (rr, rg, rb, 255)
        return (r, g, b, 255)
    png("%s@2x.png" % name, size, size, pixel)

if __name__ == "__main__":
    # The first theme is drawn stretched over the page, the others tiled.
    for index, (name, colour, strength) in enumerate(THEMES):
        if index == 0:
            background("read_bg_" + name, colour, strength, 750, 1334)
        else:
            background("read_bg_" + name, colour, strength, 128, 128)
        swatch("read_option_" + name + "_day", colour, "DDDDDD")
        swatch("read_option_" + name + "_night", colour, "555555")
    background("bg_night", "1C1C1E", 1.5, 750, 1334)
    battery("read_battery_day", "8C7B60")
    battery("read_battery_night", "696969")
