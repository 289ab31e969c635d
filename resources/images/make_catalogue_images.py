#!/usr/bin/env python3
"""Draws the chapter list's close tab (a slim tab on the right edge with a
left chevron) and its fast-scroll handle (a pill with up and down arrows),
day and night. Plain Python (zlib); run it from this folder to refresh."""
import math

from shapes import polyline, triangle, rounded_rect, union, icon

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
