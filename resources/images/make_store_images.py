#!/usr/bin/env python3
"""Draws the store pages' images: the search button of the navigation bar
("search_bookshop_normal", pressed "search_bookshop_highlight", a magnifier)
and the web view's backdrop tile ("multiWin_bg", light grey with a faint
dot). Plain Python (zlib); run it from this folder to refresh the PNGs."""
from png_file import png
from shapes import icon, ring, segment, union, SCALE

def magnifier(name, colour):
    # A 44-point square like the bar's other buttons, the glass in its middle.
    glass = ring(20, 20, 6.5, 2.2)
    handle = segment(24.8, 24.8, 30, 30, 2.6)
    icon(name, (44, 44), [(union(glass, handle), colour)])

magnifier("search_bookshop_normal", (235, 235, 235))
magnifier("search_bookshop_highlight", (157, 186, 227))

TILE = 8
def tile(px, py):
    x, y = px / SCALE, py / SCALE
    if abs(x - TILE / 2) < 0.5 and abs(y - TILE / 2) < 0.5:
        return (226, 226, 226, 255)
    return (240, 240, 240, 255)
png("multiWin_bg@2x.png", TILE * SCALE, TILE * SCALE, tile)
