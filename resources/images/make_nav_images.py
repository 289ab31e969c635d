#!/usr/bin/env python3
"""Draws the navigation bar's images (the back button's chevron, normal and
pressed, and the delete item's bin) as anti-aliased shapes from signed
distances. Plain Python (zlib); run it from this folder to refresh the PNGs."""

from png_file import png
from shapes import polyline, segment

SCALE = 2


def icon(name, size, shape, colour, alpha=1.0):
    w, h = int(size[0] * SCALE), int(size[1] * SCALE)

    def pixel(px, py):
        x, y = (px + 0.5) / SCALE, (py + 0.5) / SCALE
        a = max(0.0, min(1.0, 0.5 - shape(x, y) * SCALE)) * alpha
        return colour + (int(round(a * 255)),) if a > 0 else (0, 0, 0, 0)
    png("%s@2x.png" % name, w, h, pixel)


chevron = polyline([(22, 12), (13, 22), (22, 32)], 2.6)
icon("mine_list_back_icon_normal", (73, 44), chevron, (235, 235, 235))
icon("mine_list_back_icon_press", (73, 44), chevron, (235, 235, 235), 0.4)
bin_shape = lambda x, y: min(
    polyline([(6, 7), (7.5, 20), (14.5, 20), (16, 7)], 1.6)(x, y),
    segment(4, 6.5, 18, 6.5, 1.6)(x, y),
    polyline([(8.5, 6.5), (9, 3.5), (13, 3.5), (13.5, 6.5)], 1.4)(x, y),
    segment(11, 9.5, 11, 17, 1.4)(x, y))
icon("nav_book_delate", (22, 22), bin_shape, (255, 255, 255))
