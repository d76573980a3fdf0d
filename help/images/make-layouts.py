#!/usr/bin/env python3
"""Draws layouts.png, the sketch of the three window layouts on the
"Window layouts" help page. Plain Python (zlib), no image library needed:
    python3 make-layouts.py    (writes layouts.png next to this script)
"""
import os
import struct
import zlib

W, H = 360, 120
WHITE = (255, 255, 255)
FRAME = (70, 78, 90)
TITLE = (31, 78, 121)
MENU = (225, 229, 234)
SIDE = (236, 240, 244)
TREE = (200, 212, 226)
LIST = (214, 224, 210)
SKY = (150, 196, 235)
HILL = (96, 160, 96)
SUN = (250, 214, 90)

pixels = [[WHITE] * W for _ in range(H)]


def rect(x0, y0, x1, y1, colour):
    for y in range(max(0, y0), min(H, y1)):
        row = pixels[y]
        for x in range(max(0, x0), min(W, x1)):
            row[x] = colour


def picture(x0, y0, x1, y1):
    """A small landscape: sky, sun and a hill."""
    rect(x0, y0, x1, y1, SKY)
    w, h = x1 - x0, y1 - y0
    cx, cy, r = x0 + w * 3 // 4, y0 + h // 3, max(2, min(w, h) // 8)
    for y in range(y0, y1):
        for x in range(x0, x1):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                pixels[y][x] = SUN
            # A parabola for the hill.
            top = y0 + h * 0.55 + ((x - x0 - w * 0.35) / max(1, w)) ** 2 * h * 1.6
            if y >= top:
                pixels[y][x] = HILL


def window(x0, y0, x1, y1, menu=True):
    rect(x0, y0, x1, y1, FRAME)
    rect(x0 + 1, y0 + 1, x1 - 1, y0 + 8, TITLE)
    inner_top = y0 + 8
    if menu:
        rect(x0 + 1, inner_top, x1 - 1, inner_top + 5, MENU)
        inner_top += 5
    return x0 + 1, inner_top, x1 - 1, y1 - 1


# Small: a narrow strip with the preview above the folders and files.
l, t, r, b = window(16, 8, 60, 112)
rect(l, t, r, b, SIDE)
picture(l + 2, t + 2, r - 2, t + 26)
rect(l + 2, t + 29, r - 2, t + 52, TREE)
rect(l + 2, t + 55, r - 2, b - 2, LIST)

# Normal: folders and files on the left, the picture on the right.
l, t, r, b = window(78, 20, 214, 112)
rect(l, t, r, b, SIDE)
rect(l + 2, t + 2, l + 40, t + 30, TREE)
rect(l + 2, t + 33, l + 40, b - 2, LIST)
picture(l + 44, t + 2, r - 2, b - 2)

# Full screen: the picture alone, over the whole screen.
l, t, r, b = window(230, 8, 346, 112, menu=False)
picture(l + 1, t + 1, r - 1, b - 1)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)
png = (b"\x89PNG\r\n\x1a\n"
       + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress(raw, 9))
       + chunk(b"IEND", b""))
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "layouts.png"), "wb") as f:
    f.write(png)
