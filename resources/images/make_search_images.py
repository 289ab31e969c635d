#!/usr/bin/env python3
"""Draws the search page's images: the magnifier of the search box, the refresh and clear buttons of
the section headers, the clock of a history row and the rows' hairline.
Plain Python (zlib); run it from this folder to refresh the PNGs."""
import math

from shapes import circle, icon, minus, polyline, ring, rounded_rect, segment, triangle, union

GREY = (150, 150, 150)
LIGHT = (235, 235, 235)


def magnifier(cx, cy, r, width, handle):
    end = cx + (r + handle) / math.sqrt(2), cy + (r + handle) / math.sqrt(2)
    start = cx + r / math.sqrt(2), cy + r / math.sqrt(2)
    return union(ring(cx, cy, r, width), segment(start[0], start[1], end[0], end[1], width * 1.3))


# The store bar's search button is drawn with the store's images.
icon("search_field_icon", (14, 14), [(magnifier(6, 6, 4.2, 1.5, 3.2), (160, 160, 160))])


def arc(cx, cy, r, width, start, stop):
    """A ring cut to the angles between start and stop (degrees, clockwise from +x)."""
    def d(x, y):
        angle = math.degrees(math.atan2(y - cy, x - cx)) % 360
        inside = (start <= angle <= stop) if start <= stop else (angle >= start or angle <= stop)
        if inside:
            return abs(math.hypot(x - cx, y - cy) - r) - width / 2
        ends = [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a))) for a in (start, stop)]
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - width / 2
    return d


refresh = union(arc(7.5, 7.5, 5, 1.5, 330, 240),
                triangle([(7.2, 0.2), (11.2, 2.6), (7.2, 5.2)]))
icon("search_refresh", (15, 15), [(refresh, GREY)])

bin_shape = union(
    polyline([(3.5, 4.5), (4.5, 13.5), (10.5, 13.5), (11.5, 4.5)], 1.3),
    segment(2, 4, 13, 4, 1.3),
    polyline([(5.5, 4), (6, 1.8), (9, 1.8), (9.5, 4)], 1.1),
    segment(7.5, 6.5, 7.5, 11.5, 1.1))
icon("search_delete", (15, 15), [(bin_shape, GREY)])

clock = union(ring(8, 8, 6.2, 1.3), polyline([(8, 4.2), (8, 8.2), (10.8, 9.8)], 1.3))
icon("history_search", (16, 16), [(clock, (170, 170, 170))])

icon("search_line", (3, 1), [(rounded_rect(-1, -1, 4, 2, 0), LIGHT)])
