#!/usr/bin/env python3
"""Draws the login and registration screens' images: the field icons (phone,
user, lock), the QQ button, the captcha's reload picture, the password
strength and match marks, and the app's own login pages' cell background.
Plain Python (zlib); run it from this folder to refresh the PNGs."""
import math

from shapes import circle, icon, minus, polyline, ring, rounded_rect, segment, triangle, union

GREY = (170, 170, 170)
ORANGE = (255, 159, 81)
GREEN = (76, 175, 80)
RED = (229, 83, 83)
WHITE = (255, 255, 255)

# Field icons, 16 points.
phone = union(minus(rounded_rect(3.5, 0.5, 12.5, 15.5, 1.8), rounded_rect(4.8, 2.6, 11.2, 11.8, 0.4)),
              circle(8, 13.6, 0.9))
icon("login_icon_phone", (16, 16), [(phone, GREY)])
user = union(ring(8, 5, 3.2, 1.4), minus(ring(8, 16.5, 6.5, 1.4), rounded_rect(-1, 15.2, 17, 20, 0)))
icon("icon-login-username", (16, 16), [(user, GREY)])
icon("login_icon_accounts", (16, 16), [(user, GREY)])
lock = union(minus(rounded_rect(2.5, 7, 13.5, 15.5, 1.5), circle(8, 11, 1.3)),
             minus(ring(8, 6.5, 3.6, 1.4), rounded_rect(0, 6.5, 16, 16, 0)))
icon("icon-login-password", (16, 16), [(lock, GREY)])
icon("login_icon_password", (16, 16), [(lock, GREY)])

# The QQ button: a round badge with a "Q".
badge = circle(11, 11, 10.5)
q = union(ring(11, 10.3, 4.8, 1.8), segment(12.6, 12.4, 15.4, 16.2, 1.9))
icon("btn-login-QQ", (22, 22), [(badge, (51, 153, 238)), (q, WHITE)])


# The captcha button's picture when the image could not be had: a reload arrow on light grey.
def arc(cx, cy, r, width, start, stop):
    def d(x, y):
        angle = math.degrees(math.atan2(y - cy, x - cx)) % 360
        inside = (start <= angle <= stop) if start <= stop else (angle >= start or angle <= stop)
        if inside:
            return abs(math.hypot(x - cx, y - cy) - r) - width / 2
        ends = [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a))) for a in (start, stop)]
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - width / 2
    return d


reload_arrow = union(arc(55, 22, 9, 2.2, 330, 240), triangle([(54.5, 9.2), (61.5, 13), (54.5, 17)]))
icon("recover_password_reload_capcha", (110, 44),
     [(rounded_rect(0, 0, 110, 44, 0), (236, 236, 236)), (reload_arrow, (150, 150, 150))])


# Password strength, 19 points: one, two or three bars lit.
def strength(lit, colour):
    layers = []
    for i in range(3):
        x = 2 + i * 5.5
        bar = rounded_rect(x, 13 - i * 4, x + 4, 17, 1)
        layers.append((bar, colour if i < lit else (225, 225, 225)))
    return layers


icon("icon-register-passwordlevellow", (19, 19), strength(1, RED))
icon("icon-register-passwordlevelmiddle", (19, 19), strength(2, ORANGE))
icon("icon-register-passwordlevelhigh", (19, 19), strength(3, GREEN))
icon("icon-register-inputright", (19, 19),
     [(circle(9.5, 9.5, 9), GREEN), (polyline([(5, 9.8), (8.3, 13), (14, 6.5)], 2), WHITE)])
icon("icon-register-inputwrong", (19, 19),
     [(circle(9.5, 9.5, 9), RED), (union(segment(6, 6, 13, 13, 2), segment(13, 6, 6, 13, 2)), WHITE)])

# The app's own login pages: a white cell with a hairline at its foot, stretched sideways.
icon("Login_-input_bg_normal", (10, 44),
     [(rounded_rect(-1, -1, 11, 45, 0), WHITE), (rounded_rect(-1, 43.5, 11, 45, 0), (221, 221, 221))])
