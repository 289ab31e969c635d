#!/usr/bin/env python3
"""Draws the bookshelf's images: the wooden back wall and the boards the
books stand on, the navigation bar's wood, the default, text-file and add
covers, the cover shadow, the new-chapter ribbon, the selection marks, the
personal-centre button and the cloud shelf's pieces. Plain Python (zlib);
run it from this folder to refresh the PNGs. The back wall is kept as a JPEG,
which decodes several times faster than a PNG of its size: pass the path of
the png_to_jpeg program (tools/artwork, built with the project) to make it."""
import math
import os
import subprocess
import sys

from png_file import png
from shapes import circle, rounded_rect, segment, triangle, union, minus, ring

S = 2  # pixels per point


def clamp(v, lo=0.0, hi=1.0):
    return max(lo, min(hi, v))


def cover_alpha(d):
    return clamp(0.5 - d * S)


def paint(name, size, layers, scale=S):
    """layers: (shape, colour) with colour (r, g, b, a) or a function of (x, y)."""
    w, h = int(round(size[0] * scale)), int(round(size[1] * scale))

    def pixel(px, py):
        x, y = (px + 0.5) / scale, (py + 0.5) / scale
        r = g = b = a = 0.0
        for shape, colour in layers:
            c = colour(x, y) if callable(colour) else colour
            k = clamp(0.5 - shape(x, y) * scale) * (c[3] if len(c) > 3 else 1.0)
            if k <= 0:
                continue
            r, g, b = (c[0] * k + r * a * (1 - k), c[1] * k + g * a * (1 - k), c[2] * k + b * a * (1 - k))
            a = k + a * (1 - k)
            if a > 0:
                r, g, b = r / a, g / a, b / a
        return (int(clamp(r, 0, 255)), int(clamp(g, 0, 255)), int(clamp(b, 0, 255)), int(round(a * 255)))

    png(name, w, h, pixel)


def everywhere(x, y):
    return -1.0


def wood(x, y, base, seed, scale_x=1.0):
    """Warm wood with long grain along y and a few knots."""
    g = math.sin(x * 0.9 * scale_x + math.sin(y * 0.045 + seed) * 2.2 + seed) * 0.5 + 0.5
    fine = math.sin(x * 3.1 * scale_x + math.sin(y * 0.11 + seed * 3) * 1.3) * 0.5 + 0.5
    shade = 0.82 + 0.12 * g + 0.06 * fine
    return tuple(clamp(c * shade, 0, 255) for c in base) + (1.0,)


def back_wall(name, width, height):
    plank = width / 3.0

    def colour(x, y):
        i = int(x // plank)
        local = x - i * plank
        base = (163, 112, 66) if i % 2 == 0 else (156, 106, 62)
        r, g, b, a = wood(local, y, base, 1.7 * i + 0.4)
        # seams between planks and a soft vignette
        seam = min(local, plank - local)
        if seam < 1.2:
            k = 0.55 + 0.3 * seam / 1.2
            r, g, b = r * k, g * k, b * k
        v = 1.0 - 0.16 * ((x / width - 0.5) ** 2 + (y / height - 0.45) ** 2) * 2.2
        return (r * v, g * v, b * v, 1.0)

    paint(name, (width, height), [(everywhere, colour)])


def board(name, width, height):
    def colour(x, y):
        t = y / height
        if t < 0.28:  # the top surface, lit
            base = (205, 150, 95)
        else:
            base = (150, 98, 52)
        r, g, b, a = wood(x * 0.3, y * 8, base, 2.3, 0.6)
        if t >= 0.28:
            k = 1.0 - 0.35 * (t - 0.28) / 0.72
            r, g, b = r * k, g * k, b * k
        if abs(t - 0.28) < 0.04:
            r, g, b = r * 1.15, g * 1.12, b * 1.1
        return (r, g, b, 1.0)

    shape = rounded_rect(0, 0, width, height, 1.5)
    paint(name, (width, height), [(shape, colour)])


def nav_wood(name, width, height):
    def colour(x, y):
        r, g, b, a = wood(x * 0.6, y * 3, (112, 70, 38), 5.1, 0.7)
        k = 1.0 - 0.25 * (y / height)
        return (r * k, g * k, b * k, 1.0)

    paint(name, (width, height), [(everywhere, colour)])


def cover_shadow(name, cell, cover):
    cw, ch = cell
    w, h = cover
    x0, y0 = (cw - w) / 2 + 2.5, ch - h + 1
    x1, y1 = x0 + w, ch

    def shade(x, y):
        dx = max(x0 - x, 0, x - x1)
        dy = max(y0 - y, 0, y - y1)
        d = math.hypot(dx, dy)
        return (40, 20, 5, 0.5 * math.exp(-(d / 3.2) ** 2) if d > 0 else 0.5)

    paint(name, (cw, ch), [(everywhere, shade)])


def plain_cover(name, size, top, bottom, band=True):
    w, h = size
    body = rounded_rect(0, 0, w, h, 2)

    def colour(x, y):
        t = y / h
        c = [top[i] * (1 - t) + bottom[i] * t for i in range(3)]
        # cloth texture
        k = 0.96 + 0.04 * math.sin(x * 7.3) * math.sin(y * 6.1)
        # spine shade
        k *= 0.78 + 0.22 * clamp(x / 8)
        return (c[0] * k, c[1] * k, c[2] * k, 1.0)

    layers = [(body, colour)]
    if band:
        gilt = (225, 196, 130, 0.9)
        layers.append((minus(rounded_rect(9, 8, w - 6, h - 8, 1), rounded_rect(10.5, 9.5, w - 7.5, h - 9.5, 0.5)), gilt))
        layers.append((rounded_rect(9, h * 0.62, w - 6, h * 0.62 + 1.2, 0.4), gilt))
    return layers


def default_cover(name):
    w, h = 94, 130
    layers = plain_cover(name, (w, h), (46, 86, 104), (28, 56, 72))
    paint(name, (w, h), layers)


def txt_cover(name):
    w, h = 94, 130
    layers = plain_cover(name, (w, h), (96, 118, 150), (68, 86, 118), band=False)
    # a page with a folded corner and lines of text near the bottom
    page = minus(rounded_rect(18, h * 0.64, w - 14, h - 12, 1.5), triangle([(w - 26, h * 0.64), (w - 14, h * 0.64), (w - 14, h * 0.64 + 12)]))
    layers.append((page, (244, 240, 228, 0.95)))
    layers.append((triangle([(w - 26, h * 0.64), (w - 14, h * 0.64 + 12), (w - 26, h * 0.64 + 12)]), (205, 200, 185, 1)))
    for i in range(3):
        y = h * 0.64 + 18 + i * 7
        layers.append((segment(25, y, w - 24 - (i == 2) * 18, y, 1.6), (150, 150, 160, 1)))
    paint(name, (w, h), layers)


def add_cover(name):
    w, h = 94, 130
    base = rounded_rect(1, 1, w - 1, h - 1, 4)
    border = minus(rounded_rect(1, 1, w - 1, h - 1, 4), rounded_rect(2.5, 2.5, w - 2.5, h - 2.5, 3))
    plus = union(segment(w / 2, h / 2 - 16, w / 2, h / 2 + 16, 4), segment(w / 2 - 16, h / 2, w / 2 + 16, h / 2, 4))
    paint(name, (w, h), [(base, (250, 240, 225, 0.55)), (border, (255, 250, 240, 0.9)), (plus, (160, 110, 60, 1))])


def ribbon(name):
    size = 45
    tri = triangle([(0, 0), (30, 0), (0, 30)])
    star_shape = circle(8.5, 8.5, 3.2)
    paint(name, (size, size), [(tri, (226, 62, 50, 1)), (star_shape, (255, 255, 255, 1))])


def check_marks():
    size = 32
    c = size / 2
    tick = union(segment(c - 6.5, c + 0.5, c - 2, c + 5, 2.4), segment(c - 2, c + 5, c + 7, c - 5, 2.4))
    paint("book_select@2x.png", (size, size), [(circle(c, c, 11), (0, 0, 0, 0.25)), (ring(c, c, 10.5, 2), (255, 255, 255, 1))])
    paint("book_select_pre@2x.png", (size, size), [(circle(c, c, 11.5), (251, 78, 70, 1)), (tick, (255, 255, 255, 1))])
    paint("check_bookshelf@2x.png", (size, size), [(circle(c, c, 11.5), (237, 148, 75, 1)), (tick, (255, 255, 255, 1))])
    paint("uncheck_cloud@2x.png", (size, size), [(ring(c, c, 10.5, 1.6), (190, 190, 190, 1))])


def person(name, colour, reminder):
    size = 35
    c = size / 2
    head = circle(c, c - 4.5, 5)
    shoulders = minus(circle(c, c + 13, 10.5), rounded_rect(0, c + 13, size, size, 0))
    shape = union(head, shoulders)
    layers = [(ring(c, c, 15.5, 1.6), colour), (shape, colour)]
    if reminder:
        layers.append((circle(size - 7, 7, 4.2), (232, 60, 48, 1)))
    paint(name, (size, size), layers)


def cloud_pieces():
    paint("cloud_default_book@2x.png", (57, 76), plain_cover("", (57, 76), (200, 196, 188), (170, 165, 155), band=False))
    w, h = 20, 30
    paint("btn_cloud_normal@2x.png", (w, h), [(minus(rounded_rect(0.5, 0.5, w - 0.5, h - 0.5, 4), rounded_rect(1.5, 1.5, w - 1.5, h - 1.5, 3)), (237, 148, 75, 1))])
    paint("bg_recommend@2x.png", (16, 16), [(minus(rounded_rect(0, 0, 16, 16, 3), rounded_rect(2, 2, 14, 14, 2)), (255, 255, 255, 1))])


if __name__ == "__main__":
    # The wall is drawn at the size the shelf shows it (the screen less 64 pt),
    # so it is copied to the screen, never scaled.
    if len(sys.argv) > 1:
        back_wall("wood_bookshelf_bg_4.7@2x.tmp.png", 375, 603)
        subprocess.run([sys.argv[1], "wood_bookshelf_bg_4.7@2x.tmp.png", "wood_bookshelf_bg_4.7@2x.jpg", "92"], check=True)
        os.remove("wood_bookshelf_bg_4.7@2x.tmp.png")
    board("book_shelf@2x.png", 355, 16)
    nav_wood("nav_wood_bg@2x.png", 375, 64)
    cover_shadow("book_shadow@2x.png", (103, 135), (94, 130))
    default_cover("novel_cover_default@2x.png")
    txt_cover("book_cover_txt@2x.png")
    add_cover("book_add@2x.png")
    ribbon("book_tag@2x.png")
    check_marks()
    cream = (240, 226, 200, 1)
    person("nav_book_mine@2x.png", cream, False)
    person("nav_book_mine_highlight@2x.png", (240, 226, 200, 0.5), False)
    person("nav_book_mine_reminder@2x.png", cream, True)
    person("nav_book_mine_reminder_highlight@2x.png", (240, 226, 200, 0.5), True)
    cloud_pieces()
