#!/usr/bin/env python3
"""Draws the binding screens' images: the phone and e-mail row logos and the
corner mark of the chosen row. Plain Python (zlib); run it from this folder
to refresh the PNGs."""
from shapes import circle, icon, minus, polyline, rounded_rect, segment, triangle, union

ORANGE = (255, 159, 81)
WHITE = (255, 255, 255)

# Row logos, 25 points: a white phone or envelope on an orange disc.
disc = circle(12.5, 12.5, 12)
phone = union(minus(rounded_rect(8.5, 5, 16.5, 20, 1.6), rounded_rect(9.8, 7, 15.2, 16.4, 0.4)),
              circle(12.5, 18.2, 0.8))
icon("icon_binding_mobilelogo", (25, 25), [(disc, ORANGE), (phone, WHITE)])
envelope = minus(rounded_rect(5.5, 8, 19.5, 17.5, 1.2), rounded_rect(6.8, 9.3, 18.2, 16.2, 0.3))
flap = polyline([(6.2, 8.8), (12.5, 13.6), (18.8, 8.8)], 1.3)
icon("icon_binding_emaillogo", (25, 25), [(disc, ORANGE), (union(envelope, flap), WHITE)])

# The chosen row's mark: an orange corner triangle with a white tick.
corner = triangle([(25, 3), (25, 25), (3, 25)])
tick = polyline([(14.5, 19.5), (17.5, 22.2), (22.5, 16.5)], 1.8)
icon("icon_binding_bindingcornermark", (25, 25), [(corner, ORANGE), (tick, WHITE)])
