#!/usr/bin/env python3
"""Draws the options panel's icons (brightness ends, font size steps, line
spacing choices, background selection mark) and the settings pages' back
arrow. Plain Python (zlib); run it from this folder to refresh the PNGs."""
import math

from shapes import segment, polyline, circle, ring, union, minus, icon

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
