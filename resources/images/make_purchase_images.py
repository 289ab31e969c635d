#!/usr/bin/env python3
"""Draws the purchase sheets' images: the outlined button that is also the
automatic-purchase box (plain, pressed, ticked). The stretchable ones keep
12-point left and 10-point top caps. Run it from this folder to refresh them."""
from shapes import rounded_rect, polyline, minus, icon

BORDER = (204, 204, 204)
ORANGE = (237, 148, 75)

outline = rounded_rect(0.5, 0.5, 24.5, 21.5, 4)
inside = rounded_rect(1.5, 1.5, 23.5, 20.5, 3)
icon("autopurchase_not_selected_normal", (25, 22), [(outline, BORDER), (inside, (255, 255, 255))])
icon("autopurchase_not_selected_highlight", (25, 22), [(outline, BORDER), (inside, (236, 236, 236))])
box = rounded_rect(0.5, 0.5, 19.5, 19.5, 4)
icon("autopurchase_selected_normal", (20, 20), [(box, ORANGE),
                                                 (polyline([(5, 10.5), (8.5, 14), (15, 6.5)], 2.2), (255, 255, 255))])
