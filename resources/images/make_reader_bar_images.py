#!/usr/bin/env python3
"""Draws the reader bars' icons (back, share, chapter steps, slider thumb and
the four menu buttons) as anti-aliased shapes from signed distances. Plain
Python (zlib); run it from this folder to refresh the PNGs."""
import math

from shapes import segment, polyline, circle, triangle, union, minus, icon

LIGHT = (200, 200, 200)
GREY = (150, 150, 150)
ORANGE = (237, 148, 75)

icon("read_back", (25, 20), [(polyline([(14, 3), (7, 10), (14, 17)], 2.2), LIGHT)])
icon("read_share", (24, 24), [(union(polyline([(5, 11), (5, 20), (19, 20), (19, 11)], 1.8),
                                      segment(12, 3.5, 12, 15, 1.8),
                                      polyline([(8, 7.5), (12, 3.5), (16, 7.5)], 1.8)), LIGHT)])
last = union(segment(9, 9, 9, 21, 2.4), triangle([(21, 8), (21, 22), (11.5, 15)]))
icon("read_progress_last_day", (30, 30), [(last, GREY)])
icon("read_progress_last_day_highlight", (30, 30), [(last, ORANGE)])
following = union(segment(21, 9, 21, 21, 2.4), triangle([(9, 22), (9, 8), (18.5, 15)]))
icon("read_progress_next_day", (30, 30), [(following, GREY)])
icon("read_progress_next_day_highlight", (30, 30), [(following, ORANGE)])
icon("read_btn_brightness", (22, 22), [(circle(11, 11, 9), (120, 120, 120)), (circle(11, 11, 8.2), (250, 250, 250))])
icon("read_list", (24, 24), [(union(*[segment(9, y, 20, y, 1.8) for y in (6, 12, 18)],
                                     *[circle(4.5, y, 1.4) for y in (6, 12, 18)]), GREY)])
icon("read_turn_off", (24, 24), [(minus(circle(12, 12, 8.5), circle(16.5, 8.5, 7.5)), GREY)])
sun = union(circle(12, 12, 4.5), *[segment(12 + 7 * math.cos(a), 12 + 7 * math.sin(a),
                                           12 + 10 * math.cos(a), 12 + 10 * math.sin(a), 1.8)
                                   for a in [i * math.pi / 4 for i in range(8)]])
icon("read_turn_on", (24, 24), [(sun, GREY)])
icon("read_menu", (24, 24), [(union(*[segment(4, y, 20, y, 1.6) for y in (6, 12, 18)]), GREY),
                             (union(circle(8, 6, 2.6), circle(16, 12, 2.6), circle(11, 18, 2.6)), GREY)])
icon("read_more", (24, 24), [(union(circle(5, 12, 2.2), circle(12, 12, 2.2), circle(19, 12, 2.2)), GREY)])
