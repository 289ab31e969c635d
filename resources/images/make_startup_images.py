#!/usr/bin/env python3
"""Draws the start-up images: the launch picture, the three intro pages and
the boy and girl pictures of the intro's choice, the side menu's backdrop,
the tab bar's icons and background, the splash's skip button and the rotation
lock's icons. Shapes are signed distances (shapes.py) painted anti-aliased
over gradients. Plain Python (zlib); run it from this folder to remake them."""

import math

from png_file import png
from shapes import circle, ring, rounded_rect, segment, polyline, triangle, union, minus

SCALE = 2


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def vertical(top, bottom, height):
    return lambda x, y: mix(top, bottom, max(0.0, min(1.0, y / height)))


def paint(name, size, background, layers):
    """background: None (transparent) or f(x, y) -> rgb; layers: (shape, colour
    or f(x, y), alpha, (x0, y0, x1, y1) box or None), painted in order."""
    w, h = int(size[0] * SCALE), int(size[1] * SCALE)

    def pixel(px, py):
        x, y = (px + 0.5) / SCALE, (py + 0.5) / SCALE
        if background:
            out = list(background(x, y)) + [1.0]
        else:
            out = [0.0, 0.0, 0.0, 0.0]
        for shape, colour, alpha, box in layers:
            if box and not (box[0] <= x <= box[2] and box[1] <= y <= box[3]):
                continue
            a = max(0.0, min(1.0, 0.5 - shape(x, y) * SCALE)) * alpha
            if a <= 0:
                continue
            c = colour(x, y) if callable(colour) else colour
            for i in range(3):
                out[i] = c[i] * a + out[i] * (1 - a)
            out[3] = a + out[3] * (1 - a)
        if out[3] <= 0:
            return (0, 0, 0, 0)
        scale = out[3] if background is None else 1.0
        return tuple(int(round(min(255, c / scale))) for c in out[:3]) + (int(round(out[3] * 255)),)
    png("%s@2x.png" % name, w, h, pixel)


def box(cx, cy, r):
    return (cx - r, cy - r, cx + r, cy + r)


W, H = 375, 667
ORANGE = (255, 159, 81)
DEEP_ORANGE = (237, 148, 75)
WHITE = (255, 255, 255)


def open_book(cx, cy, s):
    """Two pages of an open book seen from the front, spine at (cx, cy)."""
    left = lambda x, y: rounded_rect(cx - 46 * s, cy - 30 * s, cx - 2 * s, cy + 30 * s, 6 * s)(
        x + (y - cy) * 0.0, y + (cx - x) * 0.12)
    right = lambda x, y: rounded_rect(cx + 2 * s, cy - 30 * s, cx + 46 * s, cy + 30 * s, 6 * s)(
        x, y + (x - cx) * 0.12)
    return left, right


# Launch picture: warm paper, an open book with a bookmark, soft rings.
book_l, book_r = open_book(W / 2, 290, 1.6)
lines = [segment(W / 2 - 62 + 0, 270 + i * 14, W / 2 - 18, 270 + i * 14 - 5, 3) for i in range(4)]
lines += [segment(W / 2 + 18, 270 + i * 14 - 5, W / 2 + 62, 270 + i * 14, 3) for i in range(4)]
paint("Default-667h", (W, H), vertical((255, 250, 243), (255, 233, 212), H), [
    (ring(W / 2, 290, 120, 1.5), (250, 214, 182), 1.0, box(W / 2, 290, 122)),
    (ring(W / 2, 290, 160, 1.0), (250, 222, 198), 1.0, box(W / 2, 290, 162)),
    (book_l, ORANGE, 1.0, box(W / 2, 290, 90)),
    (book_r, DEEP_ORANGE, 1.0, box(W / 2, 290, 90)),
    (union(*lines), WHITE, 0.85, box(W / 2, 290, 90)),
    (polyline([(W / 2 + 40, 232), (W / 2 + 40, 262), (W / 2 + 47, 255), (W / 2 + 54, 262), (W / 2 + 54, 232)], 0.1),
     (220, 80, 60), 0.0, None),
    (rounded_rect(W / 2 + 38, 226, W / 2 + 54, 262, 2), (226, 86, 64), 1.0, box(W / 2 + 46, 244, 24)),
    (triangle([(W / 2 + 38, 262.5), (W / 2 + 54, 262.5), (W / 2 + 46, 254)]), (255, 233, 212), 1.0,
     box(W / 2 + 46, 258, 12)),
    (rounded_rect(W / 2 - 30, 560, W / 2 + 30, 564, 2), (240, 190, 150), 1.0, box(W / 2, 562, 34)),
])

# Intro page 1: a stack of books under a moon, on an orange evening sky.
stack = [
    (rounded_rect(W / 2 - 90, 400, W / 2 + 90, 432, 5), (255, 255, 255)),
    (rounded_rect(W / 2 - 78, 368, W / 2 + 84, 400, 5), (255, 214, 170)),
    (rounded_rect(W / 2 - 84, 336, W / 2 + 76, 368, 5), (255, 236, 214)),
    (rounded_rect(W / 2 - 70, 304, W / 2 + 80, 336, 5), (250, 196, 150)),
]
layers = [(shape, colour, 1.0, (W / 2 - 100, 290, W / 2 + 100, 440)) for shape, colour in stack]
layers += [(segment(W / 2 - 60, 416, W / 2 + 60, 416, 2), (240, 170, 110), 1.0, None)]
layers += [(minus(circle(W / 2 + 70, 190, 38), circle(W / 2 + 88, 176, 34)), WHITE, 0.95, box(W / 2 + 70, 190, 42))]
for sx, sy, r in [(70, 120, 2.5), (120, 200, 1.8), (300, 110, 2.2), (250, 250, 1.6), (60, 260, 1.8), (330, 300, 2)]:
    layers.append((circle(sx, sy, r), WHITE, 0.9, box(sx, sy, r + 1)))
layers.append((rounded_rect(W / 2 - 130, 470, W / 2 + 130, 474, 2), WHITE, 0.35, None))
paint("introPage01-667h", (W, H), vertical((255, 178, 110), (255, 128, 96), H), layers)

# Intro page 2: a reading screen with lines of text and a bookmark.
layers = [(rounded_rect(W / 2 - 92, 150, W / 2 + 92, 470, 18), WHITE, 1.0, (W / 2 - 94, 148, W / 2 + 94, 472))]
for i in range(11):
    y = 196 + i * 22
    end = W / 2 + 66 - (40 if i % 4 == 3 else 0)
    layers.append((segment(W / 2 - 66, y, end, y, 5), (214, 204, 240), 1.0, (W / 2 - 70, y - 4, W / 2 + 70, y + 4)))
layers.append((rounded_rect(W / 2 + 40, 150, W / 2 + 58, 186, 2), (255, 159, 81), 1.0, None))
layers.append((triangle([(W / 2 + 40, 186.5), (W / 2 + 58, 186.5), (W / 2 + 49, 177)]), WHITE, 1.0, None))
for cx, cy, r in [(70, 520, 60), (320, 140, 44)]:
    layers.append((circle(cx, cy, r), WHITE, 0.12, box(cx, cy, r + 1)))
layers.append((rounded_rect(W / 2 - 130, 510, W / 2 + 130, 514, 2), WHITE, 0.35, None))
paint("introPage02-667h", (W, H), vertical((140, 120, 255), (98, 70, 214), H), layers)

# Intro page 3: the choice page's backdrop, soft circles on violet.
layers = []
for cx, cy, r, a in [(60, 110, 90, 0.08), (330, 230, 70, 0.07), (80, 560, 110, 0.06), (320, 620, 60, 0.08)]:
    layers.append((circle(cx, cy, r), WHITE, a, box(cx, cy, r + 1)))
paint("introPage03-667h", (W, H), vertical((126, 86, 255), (84, 44, 196), H), layers)


def person(name, skin, shirt, hair, girl):
    cx = 51
    layers = [
        (circle(cx, 61, 50), WHITE, 0.95, None),
        (rounded_rect(cx - 30, 78, cx + 30, 130, 26), shirt, 1.0, None),
        (circle(cx, 52, 20), skin, 1.0, None),
    ]
    if girl:
        layers.insert(1, (rounded_rect(cx - 25, 36, cx + 25, 86, 18), hair, 1.0, None))
        layers.append((minus(circle(cx, 48, 22), rounded_rect(cx - 16, 44, cx + 18, 80, 9)), hair, 1.0, None))
        layers.append((circle(cx + 19, 36, 6), (255, 120, 150), 1.0, None))
    else:
        layers.append((minus(circle(cx, 46, 21.5), rounded_rect(cx - 24, 42, cx + 24, 80, 4)), hair, 1.0, None))
    layers.append((circle(cx - 7, 54, 2), (60, 50, 50), 1.0, None))
    layers.append((circle(cx + 7, 54, 2), (60, 50, 50), 1.0, None))
    layers.append((polyline([(cx - 5, 62), (cx, 65), (cx + 5, 62)], 1.4), (200, 100, 90), 1.0, None))
    clip = circle(cx, 61, 50)
    clipped = lambda s: (lambda x, y: max(s(x, y), clip(x, y)))
    layers = [(clipped(shape), colour, alpha, b) for shape, colour, alpha, b in layers]
    paint(name, (102, 122), None, layers)


person("intro_boy", (255, 224, 196), (92, 154, 255), (70, 52, 40), False)
person("intro_girl", (255, 224, 196), (255, 130, 160), (96, 60, 44), True)

# Side menu backdrop.
layers = []
for cx, cy, r, a in [(40, 160, 120, 0.05), (300, 520, 150, 0.04), (200, 80, 60, 0.05)]:
    layers.append((circle(cx, cy, r), WHITE, a, box(cx, cy, r + 1)))
paint("leftMenu-667h", (W, H), vertical((52, 56, 66), (30, 32, 40), H), layers)

# Tab bar icons, 25 points square; grey, and orange when selected.
GREY = (153, 153, 153)
icons = {
    "tab_book_shelf": union(
        rounded_rect(4, 4, 8, 19, 1), rounded_rect(10, 6, 14, 19, 1), minus(
            union(segment(17.5, 6, 21, 18.5, 4)), circle(0, 0, 0.1)),
        segment(2, 21.5, 23, 21.5, 1.8)),
    "tab_book_store": union(
        minus(triangle([(2.5, 11), (12.5, 3), (22.5, 11)]), triangle([(6.5, 10.2), (12.5, 5.6), (18.5, 10.2)])),
        minus(rounded_rect(5, 10, 20, 22, 1.5), rounded_rect(6.8, 11.8, 18.2, 20.2, 0.5)),
        rounded_rect(10.5, 15, 14.5, 22, 0.8)),
    "tab_book_category": union(
        rounded_rect(3, 3, 11, 11, 2), rounded_rect(14, 3, 22, 11, 2),
        rounded_rect(3, 14, 11, 22, 2), minus(circle(18, 18, 4.5), circle(18, 18, 2.7))),
    "tab_book_ranking": union(
        rounded_rect(3, 13, 8.5, 22, 1), rounded_rect(9.75, 6, 15.25, 22, 1), rounded_rect(16.5, 10, 22, 22, 1),
        segment(2, 22.2, 23, 22.2, 1.4)),
}
for name, shape in icons.items():
    paint(name, (25, 25), None, [(shape, GREY, 1.0, None)])
    paint(name + "_selected", (25, 25), None, [(shape, DEEP_ORANGE, 1.0, None)])

# Tab bar background: white with a hairline on top.
paint("biaoqian_bg", (W, 49), lambda x, y: (255, 255, 255), [
    (lambda x, y: y - 0.5, (221, 221, 221), 1.0, None)])

# Splash skip button: a dark capsule that the labels sit on.
paint("adViewSkip", (85, 55), None, [(rounded_rect(6, 13.5, 79, 41.5, 14), (0, 0, 0), 0.45, None)])

# Rotation lock icons.
shackle_closed = minus(rounded_rect(15, 9, 29, 27, 7), rounded_rect(17.4, 11.4, 26.6, 27, 4.6))
shackle_open = minus(rounded_rect(23, 7, 37, 22, 7), rounded_rect(25.4, 9.4, 34.6, 22, 4.6))
lock_body = minus(rounded_rect(12, 20, 32, 36, 3), circle(22, 27.5, 2))
paint("lockScreen_lock", (44, 44), None, [(union(shackle_closed, lock_body), WHITE, 1.0, None)])
paint("lockScreen_unlock", (44, 44), None, [(union(minus(shackle_open, rounded_rect(22, 19, 38, 24, 0)), lock_body),
                                              WHITE, 1.0, None)])
