#!/usr/bin/env python3
"""Draws the images of the shell's spare views: the pull-to-refresh arrow
("blueArrow", pointing down at rest), the eight frames of the refresh
animation ("news_refresh_anim_1" .. "_8", a ring of dots with a bright one
going round) and the pressed key of the address keyboard bar ("keyBoard_BG").
Plain Python (zlib); run it from this folder to refresh the PNGs."""
import math

from shapes import circle, icon, rounded_rect, segment, triangle, union

BLUE = (60, 140, 220)

# A down arrow: a shaft and a head, in a 25 x 25 box.
arrow = union(segment(12.5, 3, 12.5, 16, 2.4), triangle([(6, 14), (19, 14), (12.5, 22)]))
icon("blueArrow", (25, 25), [(arrow, BLUE)])

# The refresh animation: eight dots on a ring, the lit one moving clockwise.
for frame in range(8):
    layers = []
    for dot in range(8):
        angle = math.radians(dot * 45 - 90)
        x, y = 12.5 + 8.5 * math.cos(angle), 12.5 + 8.5 * math.sin(angle)
        age = (frame - dot) % 8
        shade = 255 - min(age, 4) * 30
        colour = (int(BLUE[0] * shade / 255 + 200 * (1 - shade / 255)),
                  int(BLUE[1] * shade / 255 + 210 * (1 - shade / 255)),
                  int(BLUE[2] * shade / 255 + 225 * (1 - shade / 255)))
        layers.append((circle(x, y, 2.4 if age == 0 else 2.0), colour))
    icon("news_refresh_anim_%d" % (frame + 1), (25, 25), layers)

# The pressed key: a soft grey-blue rounded key, stretched over the key's width.
icon("keyBoard_BG", (20, 36), [(rounded_rect(1, 2, 19, 34, 4), (160, 170, 185))])
