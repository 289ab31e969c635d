#!/usr/bin/env python3
"""Draws the reading screen's first-use help overlay: the page darkened, the
tap zones outlined (previous page on the left and top, the menu in the
middle, next page on the right and bottom) with an arrow or a menu mark in
each. Run it from this folder."""
from png_file import png

W, H = 750, 1334  # 375 x 667 points at scale 2
SHADE = (0, 0, 0, 170)
LINE = (255, 255, 255, 200)
MARK = (255, 255, 255, 235)


def in_triangle(x, y, a, b, c):
    def side(p, q, r):
        return (p[0] - r[0]) * (q[1] - r[1]) - (q[0] - r[0]) * (p[1] - r[1])
    d1, d2, d3 = side((x, y), a, b), side((x, y), b, c), side((x, y), c, a)
    neg = d1 < 0 or d2 < 0 or d3 < 0
    pos = d1 > 0 or d2 > 0 or d3 > 0
    return not (neg and pos)


def dashed(v, length=18):
    return (v // length) % 2 == 0


def pixel(x, y):
    third, quarter = W / 3, H / 4
    # Zone edges, dashed: the middle box and the two side columns.
    on_box = (abs(x - third) < 2 or abs(x - 2 * third) < 2) and quarter < y < 3 * quarter and dashed(y)
    on_box = on_box or ((abs(y - quarter) < 2 or abs(y - 3 * quarter) < 2) and third < x < 2 * third and dashed(x))
    if on_box:
        return LINE
    # Previous page: an arrow pointing left in the left column.
    if in_triangle(x, y, (70, H / 2), (150, H / 2 - 60), (150, H / 2 + 60)):
        return MARK
    # Next page: an arrow pointing right in the right column.
    if in_triangle(x, y, (W - 70, H / 2), (W - 150, H / 2 - 60), (W - 150, H / 2 + 60)):
        return MARK
    # The menu: three bars in the middle.
    cx, cy = W / 2, H / 2
    if abs(x - cx) < 70 and any(abs(y - (cy + d)) < 7 for d in (-36, 0, 36)):
        return MARK
    return SHADE


png("readerNovel_newIntroduce@2x.png", W, H, pixel)
