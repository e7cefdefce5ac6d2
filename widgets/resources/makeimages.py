#!/usr/bin/env python3
"""Draws the library's style-sheet and bar images into images/.

Run from this folder after changing a drawing; the PNGs are committed.
Only the standard library is used: shapes are sampled 4 x 4 per pixel.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "images")
SS = 4  # samples per pixel and axis

# The library's palette (see QRXPainterHelper).
BORDER = (0x6a, 0x6b, 0x6b)
DARK = (0x0a, 0x12, 0x1e)
PANEL = (0x1b, 0x2a, 0x3d)
MOVE = (0x32, 0x48, 0x65)
ACCENT = (0x3e, 0xb9, 0xd6)
ACCENT_DARK = (0x01, 0x5d, 0x90)
WHITE = (0xff, 0xff, 0xff)
GREY = (0x70, 0x6f, 0x69)
LIGHT_GREY = (0xc8, 0xc8, 0xc8)


def write_png(name, width, height, pixels):
    """pixels: list of rows of (r, g, b, a) tuples."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(png)


def render(width, height, layers):
    """layers: list of (inside(x, y) -> bool, colour(x, y) -> rgb, alpha 0..1),
    painted in order over a transparent canvas."""
    pixels = []
    for py in range(height):
        row = []
        for px in range(width):
            r = g = b = a = 0.0
            for inside, colour, alpha in layers:
                hits = 0
                acc = [0.0, 0.0, 0.0]
                for sy in range(SS):
                    for sx in range(SS):
                        x = px + (sx + 0.5) / SS
                        y = py + (sy + 0.5) / SS
                        if inside(x, y):
                            hits += 1
                            c = colour(x, y)
                            acc[0] += c[0]
                            acc[1] += c[1]
                            acc[2] += c[2]
                if not hits:
                    continue
                cover = hits / (SS * SS) * alpha
                cr, cg, cb = (v / hits for v in acc)
                # "over" compositing, straight alpha
                na = cover + a * (1 - cover)
                if na > 0:
                    r = (cr * cover + r * a * (1 - cover)) / na
                    g = (cg * cover + g * a * (1 - cover)) / na
                    b = (cb * cover + b * a * (1 - cover)) / na
                a = na
            row.append((round(r), round(g), round(b), round(a * 255)))
        pixels.append(row)
    return pixels


def solid(rgb):
    return lambda x, y: rgb


def vgradient(height, stops):
    def colour(x, y):
        t = min(max(y / height, 0.0), 1.0)
        for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
            if t <= p1:
                f = 0.0 if p1 == p0 else (t - p0) / (p1 - p0)
                return tuple(c0[i] + (c1[i] - c0[i]) * f for i in range(3))
        return stops[-1][1]
    return colour


def rounded_rect(x0, y0, x1, y1, radius):
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2
    return inside


def circle(cx, cy, radius):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def segment(points, width):
    """A polyline of the given stroke width."""
    half = width / 2.0

    def inside(x, y):
        for (ax, ay), (bx, by) in zip(points, points[1:]):
            dx, dy = bx - ax, by - ay
            t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
            t = min(max(t, 0.0), 1.0)
            if (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= half * half:
                return True
        return False
    return inside


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def everywhere(x, y):
    return True


# Indicator looks per state: (frame, face, mark)
STATES = {
    "": (BORDER, WHITE, ACCENT_DARK),
    "_disabled": (GREY, LIGHT_GREY, GREY),
    "_hover": (ACCENT, WHITE, ACCENT_DARK),
    "_pressed": (ACCENT_DARK, (0xd8, 0xe8, 0xf0), ACCENT_DARK),
}


def checkboxes():
    for suffix, (frame, face, mark) in STATES.items():
        base = [
            (rounded_rect(1, 1, 23, 23, 3), solid(frame), 1.0),
            (rounded_rect(2.5, 2.5, 21.5, 21.5, 2), solid(face), 1.0),
        ]
        write_png("checkbox_unchecked%s.png" % suffix, 24, 24, render(24, 24, base))
        tick = base + [(segment([(6, 12.5), (10, 16.5), (18, 7.5)], 3), solid(mark), 1.0)]
        write_png("checkbox_checked%s.png" % suffix, 24, 24, render(24, 24, tick))
        bar = base + [(rect(6, 10.5, 18, 13.5), solid(mark), 1.0)]
        write_png("checkbox_indeterminate%s.png" % suffix, 24, 24, render(24, 24, bar))


def radios():
    for suffix, (frame, face, mark) in STATES.items():
        base = [
            (circle(12, 12, 11), solid(frame), 1.0),
            (circle(12, 12, 9.5), solid(face), 1.0),
        ]
        write_png("radio_unchecked%s.png" % suffix, 24, 24, render(24, 24, base))
        dot = base + [(circle(12, 12, 5), solid(mark), 1.0)]
        write_png("radio_checked%s.png" % suffix, 24, 24, render(24, 24, dot))


def arrows():
    write_png("scroll_arrow_up.png", 10, 6, render(10, 6, [(polygon([(0, 6), (5, 0.5), (10, 6)]), solid(WHITE), 1.0)]))
    write_png("scroll_arrow_down.png", 10, 6, render(10, 6, [(polygon([(0, 0), (10, 0), (5, 5.5)]), solid(WHITE), 1.0)]))
    write_png("scroll_arrow_left.png", 6, 10, render(6, 10, [(polygon([(6, 0), (6, 10), (0.5, 5)]), solid(WHITE), 1.0)]))
    write_png("scroll_arrow_right.png", 6, 10, render(6, 10, [(polygon([(0, 0), (5.5, 5), (0, 10)]), solid(WHITE), 1.0)]))
    write_png("combobox_arrow.png", 12, 8, render(12, 8, [(polygon([(0, 0.5), (12, 0.5), (6, 7.5)]), solid(BORDER), 1.0)]))


def branches():
    line = (0x6a, 0x6b, 0x6b)
    write_png("branch_closed.png", 16, 16, render(16, 16, [(polygon([(5, 3), (12, 8), (5, 13)]), solid(WHITE), 1.0)]))
    write_png("branch_open.png", 16, 16, render(16, 16, [(polygon([(3, 5), (13, 5), (8, 12)]), solid(WHITE), 1.0)]))
    write_png("branch_vline.png", 16, 16, render(16, 16, [(rect(7.5, 0, 8.5, 16), solid(line), 1.0)]))
    write_png("branch_more.png", 16, 16, render(16, 16, [
        (rect(7.5, 0, 8.5, 16), solid(line), 1.0),
        (rect(8.5, 7.5, 16, 8.5), solid(line), 1.0)]))
    write_png("branch_end.png", 16, 16, render(16, 16, [
        (rect(7.5, 0, 8.5, 8.5), solid(line), 1.0),
        (rect(8.5, 7.5, 16, 8.5), solid(line), 1.0)]))


def backgrounds():
    # The bottom bar: a dark blue band with a light edge on top.
    bar = vgradient(55, [(0.0, (0x2b, 0x3c, 0x52)), (0.5, (0x17, 0x24, 0x36)), (1.0, (0x0c, 0x14, 0x20))])
    write_png("bottombar.png", 1, 55, render(1, 55, [
        (everywhere, bar, 1.0),
        (rect(0, 0, 1, 1), solid((0x5b, 0x8b, 0xa3)), 1.0)]))
    title = vgradient(40, [(0.0, (0x32, 0x48, 0x65)), (1.0, (0x1b, 0x2a, 0x3d))])
    write_png("msgbox_title_bg.png", 1, 40, render(1, 40, [(everywhere, title, 1.0)]))
    buttons = vgradient(60, [(0.0, (0x1b, 0x2a, 0x3d)), (1.0, (0x0a, 0x12, 0x1e))])
    write_png("msgbox_buttonbox_bg.png", 1, 60, render(1, 60, [
        (everywhere, buttons, 1.0),
        (rect(0, 0, 1, 1), solid((0x3e, 0x3e, 0x3e)), 1.0)]))
    write_png("msgbox_bg.png", 12, 12, render(12, 12, [
        (rounded_rect(0, 0, 12, 12, 4), solid(DARK), 0.63),
        (lambda x, y: not rounded_rect(1, 1, 11, 11, 3)(x, y) and rounded_rect(0, 0, 12, 12, 4)(x, y),
         solid((0x3e, 0x3e, 0x3e)), 1.0)]))
    write_png("menu_item_border.png", 12, 12, render(12, 12, [
        (rounded_rect(0, 0, 12, 12, 3), solid(ACCENT), 1.0),
        (rounded_rect(1.5, 1.5, 10.5, 10.5, 2), solid(MOVE), 1.0)]))
    header = vgradient(30, [(0.0, (0x4b, 0x75, 0x8d)), (1.0, (0x21, 0x3d, 0x4e))])
    write_png("header_bg.png", 1, 30, render(1, 30, [(everywhere, header, 1.0)]))
    write_png("menu_split.png", 1, 2, [[(0x0a, 0x12, 0x1e, 255)], [(0x3e, 0x3e, 0x3e, 255)]])


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    checkboxes()
    radios()
    arrows()
    branches()
    backgrounds()
