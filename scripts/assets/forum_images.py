#!/usr/bin/env python3
"""Draws the small pictures of the in-game forum sites in code: a folder
(16x16) and a "NEW" badge (28x12) for every forum, and a pin (16x16) and a
star (12x12) for lateshift, each in its site's colours. Usage:
forum_images.py <web root>"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_images import write_png  # noqa: E402

CLEAR = (0, 0, 0, 0)

# Folder body, folder edge, badge fill, badge letters per site.
SITES = {
    "lateshift": ((232, 196, 88), (120, 92, 24), (200, 40, 40), (255, 240, 200)),
    "falsememory": ((150, 52, 40), (70, 18, 14), (120, 20, 20), (255, 200, 180)),
    "nightwatch": ((140, 110, 200), (60, 40, 110), (90, 50, 160), (230, 215, 255)),
}

# 3x5 letters for the badge.
LETTERS = {
    "N": ["1.1", "111", "111", "111", "1.1"],
    "E": ["111", "1..", "11.", "1..", "111"],
    "W": ["1.1", "1.1", "111", "111", "1.1"],
}


def folder(body, edge):
    def pixel(x, y):
        tab = 2 <= y <= 3 and 1 <= x <= 6
        main = 4 <= y <= 13 and 1 <= x <= 14
        if not (tab or main):
            return CLEAR
        border = x in (1, 14) or y in (2, 13) or (tab and x == 6) or (y == 4 and x > 6)
        if border:
            return edge + (255,)
        shade = 0 if y > 5 else 24
        return tuple(min(255, c + shade) for c in body) + (255,)
    return pixel


def badge(fill, ink):
    text = "NEW"
    left = (28 - (len(text) * 4 - 1)) // 2

    def pixel(x, y):
        if x in (0, 27) and y in (0, 11):
            return CLEAR
        col, row = x - left, y - 3
        if 0 <= row < 5 and 0 <= col < len(text) * 4 and col % 4 < 3:
            if LETTERS[text[col // 4]][row][col % 4] == "1":
                return ink + (255,)
        if x in (0, 27) or y in (0, 11):
            return tuple(c // 2 for c in fill) + (255,)
        return fill + (255,)
    return pixel


def pin(head, edge):
    def pixel(x, y):
        dx, dy = x - 9.5, y - 5.5
        if dx * dx + dy * dy <= 13:
            return edge + (255,) if dx * dx + dy * dy > 8 else head + (255,)
        # The needle runs down to the left.
        if 2 <= x <= 7 and abs((x + y) - 15) <= 0 and y >= 8:
            return (200, 200, 210, 255)
        return CLEAR
    return pixel


def star(fill):
    points = []
    for i in range(10):
        r = 5.6 if i % 2 == 0 else 2.4
        a = -math.pi / 2 + i * math.pi / 5
        points.append((5.5 + r * math.cos(a), 5.8 + r * math.sin(a)))

    def inside(px, py):
        hit = False
        for i in range(len(points)):
            (x1, y1), (x2, y2) = points[i], points[i - 1]
            if (y1 > py) != (y2 > py) and px < x1 + (py - y1) * (x2 - x1) / (y2 - y1):
                hit = not hit
        return hit

    def pixel(x, y):
        return fill + (255,) if inside(x + 0.5, y + 0.5) else CLEAR
    return pixel


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "assets/www"
    for site, (body, edge, fill, ink) in SITES.items():
        out = os.path.join(root, site, "img")
        os.makedirs(out, exist_ok=True)
        write_png(os.path.join(out, "folder.png"), 16, 16, folder(body, edge))
        write_png(os.path.join(out, "new.png"), 28, 12, badge(fill, ink))
        if site == "lateshift":
            write_png(os.path.join(out, "pin.png"), 16, 16, pin((220, 50, 50), (110, 20, 20)))
            write_png(os.path.join(out, "star.png"), 12, 12, star((255, 204, 51)))


if __name__ == "__main__":
    main()
