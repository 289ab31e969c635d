#!/usr/bin/env python3
"""Draws the side menu's images and those of the pages it opens: the avatar placeholder, the row
and shortcut icons, the red dot, the VIP marks, the my-account list icons and the reply bubble.
Plain Python (zlib); run it from this folder to refresh the PNGs."""
import math

from shapes import circle, icon, minus, polyline, ring, rounded_rect, segment, triangle, union

WHITE = (245, 245, 245)
ORANGE = (255, 128, 0)
GOLD = (255, 196, 70)
GREY = (150, 150, 150)
BLUE = (80, 150, 230)

# Avatar placeholder: a head and shoulders on a soft disc.
person = union(circle(25, 19, 8.5), minus(circle(25, 48, 17), rounded_rect(0, 43, 50, 60, 0)))
icon("sidebar_mine_pho", (50, 50), [(circle(25, 25, 25), (200, 205, 212)), (person, (250, 250, 252))])

# Row icons, white line drawings on the dark menu.
book = union(polyline([(4, 7), (15, 9), (26, 7), (26, 24), (15, 26), (4, 24), (4, 7)], 1.6),
             segment(15, 9, 15, 26, 1.4))
crown = union(polyline([(6, 22), (5, 11), (10, 15), (15, 8), (20, 15), (25, 11), (24, 22), (6, 22)], 1.6))
icon("sidebar_list_freereading_icon", (30, 30), [(union(book, minus(circle(22, 8, 5.5), circle(22, 8, 3.5))), WHITE)])
clock = union(ring(15, 15, 11, 1.6), polyline([(15, 8), (15, 15.5), (20, 18)], 1.6))
icon("sidebar_list_recently_read_icon", (30, 30), [(clock, WHITE)])
phone = union(rounded_rect(9, 3, 21, 27, 2.5))
icon("sidebar_list_phone_binding_icon", (30, 30),
     [(minus(phone, rounded_rect(10.6, 6, 19.4, 22, 0.5)), WHITE), (circle(15, 24.5, 1.1), (60, 60, 60))])
bubble = union(rounded_rect(4, 5, 26, 21, 4), triangle([(9, 20), (9, 27), (15, 20)]))
icon("sidebar_list_feedback_icon", (30, 30),
     [(minus(bubble, union(circle(10, 13, 1.6), circle(15, 13, 1.6), circle(20, 13, 1.6))), WHITE)])
gift = union(rounded_rect(5, 12, 25, 26, 1.5), rounded_rect(4, 8, 26, 12, 1))
icon("sidebar_list_gift_icon", (30, 30),
     [(minus(gift, rounded_rect(14, 7, 16, 27, 0)), WHITE), (union(ring(11.5, 6, 3, 1.4), ring(18.5, 6, 3, 1.4)), WHITE)])

# Shortcut icons.
coin = union(ring(14, 14, 11, 1.8), polyline([(10, 9), (14, 14), (18, 9)], 1.6), segment(14, 14, 14, 21, 1.6),
             segment(10, 15, 18, 15, 1.4), segment(10, 18.5, 18, 18.5, 1.4))
icon("sidebar_recharge_icon", (28, 28), [(coin, GOLD)])
calendar = union(minus(rounded_rect(4, 6, 24, 24, 2.5), rounded_rect(5.6, 11, 22.4, 22.4, 1)),
                 segment(9, 3, 9, 8, 1.8), segment(19, 3, 19, 8, 1.8))
icon("sidebar_signin_icon", (28, 28), [(union(calendar, polyline([(9, 16), (13, 19.5), (19, 13)], 1.8)), WHITE)])
cloud = union(circle(10, 15, 5.5), circle(16, 12, 7), circle(21, 16, 4.5), rounded_rect(9, 15, 22, 20.5, 2))
icon("sidebar_cloud_icon", (28, 28), [(minus(cloud, union(circle(10, 15, 3.9), circle(16, 12, 5.4), circle(21, 16, 2.9),
                                                        rounded_rect(10, 14, 21, 19, 1))), WHITE)])


def arc(cx, cy, r, width, start, stop):
    def d(x, y):
        angle = math.degrees(math.atan2(y - cy, x - cx)) % 360
        if start <= angle <= stop:
            return abs(math.hypot(x - cx, y - cy) - r) - width / 2
        ends = [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a))) for a in (start, stop)]
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - width / 2
    return d


wifi = union(arc(14, 22, 15, 1.8, 225, 315), arc(14, 22, 10, 1.8, 225, 315), arc(14, 22, 5, 1.8, 225, 315),
             circle(14, 22, 1.8))
icon("sidebar_wifi_icon", (28, 28), [(wifi, WHITE)])
icon("sidebar_mine_icon", (28, 28), [(union(ring(14, 10, 5, 1.8), arc(14, 26, 10, 1.8, 200, 340)), WHITE)])
icon("sidebar_reminder_dot", (8, 8), [(circle(4, 4, 4), (240, 60, 50))])
vip = union(crown)
icon("sidebar_vip_icon_default", (16, 16), [(polyline([(3, 12), (2.5, 5), (5.5, 7.5), (8, 3.5), (10.5, 7.5), (13.5, 5), (13, 12), (3, 12)], 1.2), GREY)])
icon("sidebar_vip_icon_highlighted", (16, 16), [(triangle([(2.5, 5), (3, 12), (13, 12), (13.5, 5), (10.5, 7.5), (8, 3.5), (5.5, 7.5)]), GOLD),
                                                 (union(triangle([(2.5, 5), (3, 12), (8, 12)]), triangle([(13.5, 5), (13, 12), (8, 12)]), triangle([(5.5, 7.5), (8, 3.5), (10.5, 7.5), (8, 12)])), GOLD)])

# My-account list icons, grey-blue on white rows.
INK = (110, 130, 160)
icon("mycenter_icon_feedback", (22, 22), [(union(ring(11, 8, 4, 1.5), arc(11, 21, 8, 1.5, 200, 340)), INK)])
icon("mycenter_icon_recharge_record", (22, 22),
     [(union(minus(rounded_rect(3, 2, 19, 20, 2), rounded_rect(4.5, 3.5, 17.5, 18.5, 1)), segment(7, 8, 15, 8, 1.4),
             segment(7, 12, 15, 12, 1.4), segment(7, 16, 12, 16, 1.4)), INK)])
icon("mycenter_icon_buy_record", (22, 22),
     [(union(polyline([(2, 4), (5, 4), (7.5, 15), (17, 15), (19, 7), (6, 7)], 1.5), circle(8.5, 18.5, 1.6),
             circle(16, 18.5, 1.6)), INK)])
icon("mycenter_icon_buy", (22, 22), [(union(ring(11, 11, 8.5, 1.5), polyline([(7, 11), (10, 14), (15.5, 8)], 1.6)), INK)])
icon("mine_list_recharge_recover_icon", (22, 22),
     [(union(arc(11, 11, 8, 1.6, 40, 330), triangle([(17, 1.5), (19.5, 8.5), (13, 7)])), INK)])
icon("mycenter_icon_about", (22, 22),
     [(union(ring(11, 11, 8.5, 1.5), segment(11, 10, 11, 16, 1.6), circle(11, 6.8, 1.1)), INK)])

icon("mycenter_icon_recharge", (22, 22),
     [(union(ring(11, 11, 8.5, 1.5), polyline([(7.5, 6.5), (11, 10.5), (14.5, 6.5)], 1.4), segment(11, 10.5, 11, 16.5, 1.4),
             segment(8, 11.5, 14, 11.5, 1.2), segment(8, 14.2, 14, 14.2, 1.2)), INK)])
icon("mycenter_icon_newbie", (22, 22),
     [(union(minus(rounded_rect(3.5, 9, 18.5, 19.5, 1.5), rounded_rect(5, 10.5, 17, 18, 0.5)), rounded_rect(2.5, 6, 19.5, 9.5, 1),
             segment(11, 6, 11, 19.5, 1.4), ring(8.5, 4, 2.2, 1.2), ring(13.5, 4, 2.2, 1.2)), INK)])
# The user-centre page's avatar for a user without an account: a person on a light disc.
user = union(circle(36, 27, 12), minus(circle(36, 70, 25), rounded_rect(0, 62, 72, 90, 0)))
icon("mycenter_icon_userpic", (72, 72), [(circle(36, 36, 36), (214, 220, 228)), (minus(user, minus(user, circle(36, 36, 36))), (250, 250, 252))])

# The reply bubble: a light rounded box with a notch at the top left, stretched from its middle.
icon("chat_Bubble", (200, 60), [(union(rounded_rect(0.5, 6, 199.5, 59.5, 6), triangle([(18, 6.5), (26, 0.5), (30, 6.5)])), (228, 233, 240)),
                                 (union(rounded_rect(1.5, 7, 198.5, 58.5, 5), triangle([(19.5, 7.5), (26, 2), (28.5, 7.5)])), (243, 246, 250))])
