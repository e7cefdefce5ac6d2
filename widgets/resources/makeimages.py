#!/usr/bin/env python3
"""Draws the library's style-sheet, bar, button and edit images into images/.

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



# ---------------------------------------------------------------------------
# Glyphs of the operation, module and edit images. A glyph is drawn in a
# 32 x 32 unit box and scaled into the image; one colour per button state.

GLYPH_STATES = {
    "": WHITE,
    "_pressed": ACCENT,
    "_disabled": GREY,
}
# Glyphs that sit on the light field of an edit.
EDIT_DARK = (0x2b, 0x38, 0x40)


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(shape, *holes):
    return lambda x, y: shape(x, y) and not any(h(x, y) for h in holes)


def ring(cx, cy, radius, width):
    outer = circle(cx, cy, radius + width / 2.0)
    inner = circle(cx, cy, radius - width / 2.0)
    return minus(outer, inner)


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def arc_points(cx, cy, radius, a0, a1, steps=24):
    """Angles in degrees, 0 to the right, counted clockwise on screen."""
    pts = []
    for i in range(steps + 1):
        a = math.radians(a0 + (a1 - a0) * i / steps)
        pts.append((cx + radius * math.cos(a), cy + radius * math.sin(a)))
    return pts


def arc(cx, cy, radius, a0, a1, width):
    return segment(arc_points(cx, cy, radius, a0, a1), width)


def outline(x0, y0, x1, y1, width, radius=0.0):
    return minus(rounded_rect(x0, y0, x1, y1, radius),
                 rounded_rect(x0 + width, y0 + width, x1 - width, y1 - width, max(radius - width, 0.0)))


def head(tip, direction, size):
    """A filled arrow head at tip, pointing along direction (degrees)."""
    a = math.radians(direction)
    bx, by = tip[0] - size * math.cos(a), tip[1] - size * math.sin(a)
    nx, ny = -math.sin(a) * size * 0.75, math.cos(a) * size * 0.75
    return polygon([tip, (bx + nx, by + ny), (bx - nx, by - ny)])


def circular_arrow(cx, cy, radius, a0, a1, width, clockwise=True):
    end = a1 if clockwise else a0
    pts = arc_points(cx, cy, radius, end, end)
    direction = end + (90 if clockwise else -90)
    return union(arc(cx, cy, radius, a0, a1, width), head(
        (pts[0][0] + 2.5 * math.cos(math.radians(direction)), pts[0][1] + 2.5 * math.sin(math.radians(direction))),
        direction, 6))


def magnifier(cx=13, cy=13, radius=7.5):
    return union(ring(cx, cy, radius, 3), segment([(cx + radius * 0.75, cy + radius * 0.75), (27, 27)], 4.5))


def envelope(x0=4, y0=8, x1=28, y1=24):
    mx = (x0 + x1) / 2.0
    return union(outline(x0, y0, x1, y1, 2.2, 1.5),
                 segment([(x0 + 1, y0 + 1), (mx, y0 + (y1 - y0) * 0.6), (x1 - 1, y0 + 1)], 2.2))


def page(x0=7, y0=4, x1=25, y1=28, fold=6):
    body = polygon([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)])
    inner = polygon([(x0 + 2, y0 + 2), (x1 - fold - 0.8, y0 + 2), (x1 - 2, y0 + fold + 0.8), (x1 - 2, y1 - 2), (x0 + 2, y1 - 2)])
    return union(minus(body, inner), segment([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)], 2))


def gear(cx=16, cy=16, outer=12, inner=9, hole=4.5, teeth=8):
    def inside(x, y):
        dx, dy = x - cx, y - cy
        r = math.hypot(dx, dy)
        if r <= hole:
            return False
        if r <= inner:
            return True
        if r > outer:
            return False
        a = (math.degrees(math.atan2(dy, dx)) + 360) % (360 / teeth)
        return a < 360 / teeth * 0.5
    return inside


def clock():
    return union(ring(16, 16, 11, 2.6), segment([(16, 9), (16, 16), (21, 19)], 2.6))


def printer():
    return union(outline(10, 4, 22, 11, 2), outline(4, 11, 28, 22, 2.2, 2),
                 minus(rect(9, 18, 23, 28), rect(11, 18, 21, 26)), rect(23, 14, 25, 16))


def folder():
    return union(minus(polygon([(4, 8), (12, 8), (14, 11), (28, 11), (28, 26), (4, 26)]),
                       polygon([(6, 13), (26, 13), (26, 24), (6, 24)])))


def tray():
    return segment([(5, 19), (5, 27), (27, 27), (27, 19)], 2.6)


def chevrons(direction):
    """Two stacked chevrons pointing up or down."""
    d = 4 if direction == "up" else -4
    return union(segment([(8, 11 + d), (16, 11 - d), (24, 11 + d)], 3),
                 segment([(8, 21 + d), (16, 21 - d), (24, 21 + d)], 3))


def chevron(direction):
    if direction == "left":
        return segment([(20, 6), (10, 16), (20, 26)], 3.5)
    return segment([(12, 6), (22, 16), (12, 26)], 3.5)


def question(cx=16, cy=15, size=1.0):
    return union(arc(cx, cy - 4 * size, 5 * size, 180, 400, 3 * size),
                 segment([(cx + 3.8 * size, cy - 0.8 * size), (cx, cy + 2.5 * size), (cx, cy + 5 * size)], 3 * size),
                 circle(cx, cy + 9.5 * size, 1.9 * size))


def letter_c(cx, cy, radius, width):
    return arc(cx, cy, radius, 40, 320, width)


def lightning():
    return polygon([(18, 3), (7, 18), (15, 18), (12, 29), (25, 13), (17, 13)])


def house():
    return union(polygon([(16, 4), (29, 16), (26, 16), (16, 7), (6, 16), (3, 16)]),
                 minus(rect(7, 15, 25, 28), rect(9.5, 17, 22.5, 28)), rect(13.5, 19, 18.5, 28))


def globe():
    return union(ring(16, 16, 11, 2.2), segment([(5, 16), (27, 16)], 2), segment([(16, 5), (16, 27)], 2),
                 minus(ellipse(16, 16, 6, 11), ellipse(16, 16, 4, 9.4)),
                 segment([(7, 10), (25, 10)], 1.8), segment([(7, 22), (25, 22)], 1.8))


def power():
    return union(arc(16, 17, 10, -55, 235, 3), segment([(16, 4), (16, 15)], 3.2))


def wrench():
    return union(minus(circle(9, 9, 6.5), circle(9, 9, 3), polygon([(9, 9), (2, 2), (-1, 9)])),
                 segment([(12.5, 12.5), (26, 26)], 4.8))


def keyboard():
    keys = [rect(7 + 4 * i, 12, 9.5 + 4 * i, 14.5) for i in range(5)] + \
           [rect(9 + 4 * i, 16.5, 11.5 + 4 * i, 19) for i in range(4)] + [rect(10, 21, 22, 23.5)]
    return union(outline(3, 8, 29, 27, 2, 2), *keys)


def bluetooth(scale=1.0, ox=0.0, oy=0.0):
    pts = [(10, 10), (22, 21), (16, 27), (16, 5), (22, 11), (10, 22)]
    return segment([(ox + x * scale, oy + y * scale) for x, y in pts], 2.6 * scale)


def wifi():
    return union(circle(16, 25, 2.6), arc(16, 25, 7, 225, 315, 2.8), arc(16, 25, 13, 225, 315, 2.8),
                 arc(16, 25, 19, 228, 312, 2.8))


def speech(x0, y0, x1, y1, tail_left=True):
    body = rounded_rect(x0, y0, x1, y1, 3)
    if tail_left:
        tail = polygon([(x0 + 3, y1 - 1), (x0 + 2, y1 + 5), (x0 + 9, y1 - 1)])
    else:
        tail = polygon([(x1 - 3, y1 - 1), (x1 - 2, y1 + 5), (x1 - 9, y1 - 1)])
    return union(body, tail)


def camera():
    return union(minus(union(rounded_rect(3, 10, 29, 27, 3), rect(11, 6, 21, 11)), circle(16, 18.5, 6.5)),
                 circle(16, 18.5, 4))


def picture():
    return union(outline(3, 6, 29, 26, 2.2, 1.5), polygon([(6, 24), (13, 14), (18, 20), (21, 17), (27, 24)]),
                 circle(22, 11.5, 2.4))


def film():
    holes = [rect(5, 8 + 4.5 * i, 7.5, 10.5 + 4.5 * i) for i in range(4)] + \
            [rect(24.5, 8 + 4.5 * i, 27, 10.5 + 4.5 * i) for i in range(4)]
    return minus(rect(3, 6, 29, 26), rect(9.5, 9, 22.5, 23), *holes)


def pencil():
    return union(polygon([(21, 4), (28, 11), (12, 27), (5, 27), (5, 20)]))


def chain(broken=False):
    if broken:
        return union(minus(rounded_rect(3, 12, 15, 20, 4), rounded_rect(5.5, 14.5, 12.5, 17.5, 1.5)),
                     minus(rounded_rect(17, 12, 29, 20, 4), rounded_rect(19.5, 14.5, 26.5, 17.5, 1.5)),
                     segment([(14, 6), (18, 26)], 2.2))
    return union(minus(rounded_rect(2, 12, 18, 20, 4), rounded_rect(4.5, 14.5, 15.5, 17.5, 1.5)),
                 minus(rounded_rect(14, 12, 30, 20, 4), rounded_rect(16.5, 14.5, 27.5, 17.5, 1.5)))


def handset():
    return union(arc(22, 10, 14, 100, 170, 4.5), rounded_rect(4, 5, 12, 12, 2.5),
                 rounded_rect(19, 21, 27, 28, 2.5))


def share():
    return union(circle(24, 7, 4), circle(8, 16, 4), circle(24, 25, 4),
                 segment([(24, 7), (8, 16), (24, 25)], 2.4))


def eraser():
    return union(minus(polygon([(18, 4), (29, 15), (16, 28), (5, 17)]), polygon([(17, 25.5), (7.5, 16), (12, 11.5), (21.5, 21)])),
                 segment([(16, 28), (28, 28)], 2.2))


def chart():
    return union(segment([(5, 4), (5, 27), (28, 27)], 2.5), segment([(8, 22), (14, 13), (19, 18), (27, 7)], 2.6))


def sliders():
    return union(segment([(5, 9), (27, 9)], 2), segment([(5, 16), (27, 16)], 2), segment([(5, 23), (27, 23)], 2),
                 rounded_rect(9, 5.5, 14, 12.5, 1.2), rounded_rect(19, 12.5, 24, 19.5, 1.2), rounded_rect(12, 19.5, 17, 26.5, 1.2))


def floppy():
    return union(minus(polygon([(4, 4), (24, 4), (28, 8), (28, 28), (4, 28)]), rect(7, 16, 25, 26), rect(10, 4, 20, 11)),
                 rect(15, 5.5, 18, 9.5))


def eye():
    return union(minus(union(ellipse(16, 16, 13, 8.5)), ellipse(16, 16, 10.5, 6)), circle(16, 16, 4))


def list_lines():
    return union(*[union(circle(6, 8 + 7 * i, 1.8), rect(10, 6.8 + 7 * i, 27, 9.2 + 7 * i)) for i in range(3)])


def udisk():
    return union(minus(rounded_rect(9, 12, 23, 29, 2.5), rounded_rect(11.5, 14.5, 20.5, 26.5, 1)),
                 minus(rect(12, 4, 20, 12), rect(14, 6.5, 15.5, 8.5), rect(16.5, 6.5, 18, 8.5)))


def network():
    return union(outline(12, 3, 20, 10, 2), outline(3, 21, 11, 28, 2), outline(21, 21, 29, 28, 2),
                 segment([(16, 10), (16, 16), (7, 16), (7, 21)], 2), segment([(16, 16), (25, 16), (25, 21)], 2))


def newspaper():
    return union(outline(4, 5, 28, 27, 2.2, 1.5), rect(8, 9, 15, 16), rect(17, 9, 24, 11), rect(17, 14, 24, 16),
                 rect(8, 19, 24, 21), rect(8, 23, 24, 24.5))


OPERATION_GLYPHS = {
    "operation_help": lambda: union(ring(16, 16, 12.5, 2.2), question(16, 14.5, 0.8)),
    "operation_return": lambda: union(arc(17, 15, 8, -90, 90, 3), segment([(17, 7), (8, 7)], 3), head((4, 7), 180, 6),
                                      segment([(17, 23), (10, 23)], 3)),
    "operation_file": page,
    "operation_start": lambda: polygon([(9, 5), (27, 16), (9, 27)]),
    "operation_stop": lambda: rounded_rect(7, 7, 25, 25, 2),
    "operation_pause": lambda: union(rect(8, 6, 14, 26), rect(18, 6, 24, 26)),
    "operation_ok": lambda: segment([(5, 16.5), (12.5, 24), (27, 8)], 4),
    "operation_cancel": lambda: union(segment([(7, 7), (25, 25)], 4), segment([(25, 7), (7, 25)], 4)),
    "operation_exit": lambda: union(segment([(17, 9), (17, 4), (5, 4), (5, 28), (17, 28), (17, 23)], 2.6),
                                    segment([(12, 16), (24, 16)], 3), head((29, 16), 0, 6)),
    "operation_reset": lambda: union(circular_arrow(16, 16, 10, 210, 500, 3, clockwise=False), circle(16, 16, 2.5)),
    "operation_settings": gear,
    "operation_pageup": lambda: chevrons("up"),
    "operation_pagedown": lambda: chevrons("down"),
    "operation_history": clock,
    "operation_print": printer,
    "operation_advanced": sliders,
    "operation_record": lambda: union(ring(16, 16, 11, 2.4), circle(16, 16, 6.5)),
    "operation_replay": lambda: union(circular_arrow(16, 16, 11, 300, 600, 2.6), polygon([(13, 10.5), (21.5, 16), (13, 21.5)])),
    "operation_store": floppy,
    "operation_load": lambda: union(folder(), segment([(16, 23), (16, 15)], 2.4), head((16, 12), 270, 5)),
    "operation_clear": eraser,
    "operation_review": eye,
    "operation_retry": lambda: circular_arrow(16, 16, 10, 60, 350, 3.2),
    "operation_draw": chart,
    "operation_new_mail": lambda: union(envelope(2, 5, 24, 20), segment([(25, 18), (25, 30)], 2.8),
                                        segment([(19, 24), (31, 24)], 2.8)),
    "operation_delete_mail": lambda: union(envelope(2, 5, 24, 20), segment([(20, 19), (29, 28)], 2.8),
                                           segment([(29, 19), (20, 28)], 2.8)),
    "operation_send_mail": lambda: union(minus(polygon([(3, 15), (29, 4), (21, 28), (15, 19)]),
                                               segment([(15, 19), (29, 4)], 1.6))),
    "operation_reply_mail": lambda: union(envelope(9, 3, 30, 18), segment([(18, 27), (8, 27)], 2.8),
                                          arc(18, 22, 5, -90, 90, 2.8), head((3, 27), 180, 6)),
    "operation_zoom_out": lambda: union(magnifier(), segment([(9, 13), (17, 13)], 2.4), segment([(13, 9), (13, 17)], 2.4)),
    "operation_zoom_in": lambda: union(magnifier(), segment([(9, 13), (17, 13)], 2.4)),
    "operation_recover": lambda: union(arc(17, 18, 9, 200, 450, 3), head((6, 13), 110, 6)),
    "operation_rotate": lambda: union(outline(9, 12, 23, 26, 2.2), arc(16, 16, 13, 200, 300, 2.4), head((24, 6), 20, 5)),
    "operation_photograph": camera,
    "operation_video": lambda: union(rounded_rect(3, 9, 21, 23, 2.5), polygon([(22, 16), (29, 10), (29, 22)])),
    "operation_image_manage": picture,
    "operation_vedio_manage": film,
    "operation_import": lambda: union(tray(), segment([(16, 3), (16, 16)], 3), head((16, 22), 90, 7)),
    "operation_export": lambda: union(tray(), segment([(16, 22), (16, 10)], 3), head((16, 3), 270, 7)),
    "operation_rename": lambda: union(pencil(), segment([(15, 29), (29, 29)], 2)),
    "operation_download": lambda: union(tray(), segment([(16, 3), (16, 15)], 3.2), head((16, 23), 90, 8)),
    "operation_refresh": lambda: circular_arrow(16, 16, 10, -60, 240, 3.2),
    "operation_back": lambda: chevron("left"),
    "operation_next": lambda: chevron("right"),
    "operation_search": magnifier,
    "operation_pair": chain,
    "operation_unpair": lambda: chain(True),
    "operation_bluetooth_search": lambda: union(bluetooth(0.75, -2, 0), magnifier(22, 20, 4.5)),
    "operation_more_record": lambda: union(list_lines(), circle(14, 29, 1.5), circle(19, 29, 1.5), circle(24, 29, 1.5)),
    "operation_dial": handset,
    "operation_interrupt": lambda: union(segment([(3, 16), (12, 16)], 3), segment([(20, 16), (29, 16)], 3),
                                         segment([(13, 24), (19, 8)], 2.4)),
    "operation_share": share,
    "operation_tapso_clear": lightning,
}

# Which state images each operation has; the rest have all three.
OPERATION_STATES = {
    "operation_switch": (),
    "operation_sync_catalog": (),
    "operation_stop": ("", "_disabled"),
    "operation_bluetooth_search": ("", "_disabled"),
}

MODULE_GLYPHS = {
    "home": house,
    "print": printer,
    "version": lambda: union(ring(16, 16, 12, 2.4), circle(16, 10, 2), rect(14.5, 13.5, 17.5, 23)),
    "exitprogram": power,
    "help": lambda: question(16, 13, 1.0),
    "webbrowser": globe,
    "webbrowser_velmo": lambda: union(ring(16, 16, 12.5, 2.4), segment([(10, 9), (16, 23), (22, 9)], 3.2)),
    "webbrowser_velmobbs": lambda: union(minus(speech(3, 5, 21, 17), rounded_rect(10, 12, 31, 27, 4)),
                                         speech(12, 14, 29, 25, tail_left=False)),
    "controlpanel": gear,
    "sync_catalog": lambda: union(circular_arrow(16, 16, 10, 200, 340, 3), circular_arrow(16, 16, 10, 20, 160, 3)),
    "soft_keyboard": keyboard,
    "cc": lambda: union(letter_c(10, 16, 7, 3), letter_c(23, 16, 7, 3)),
    "importfile": lambda: union(page(11, 4, 28, 28, 5), segment([(2, 18), (14, 18)], 3), head((19, 18), 0, 6)),
    "diagnostic": wrench,
}
MODULE_STATES = {"diagnostic": ("", "_pressed")}

TITLE_GLYPHS = {
    "wifi": wifi,
    "bluetooth": bluetooth,
    "diagnostic": wrench,
    "newscenter": newspaper,
    "mailbox": envelope,
    "update": lambda: union(ring(16, 16, 12, 2.4), segment([(16, 24), (16, 12)], 3), head((16, 7), 270, 7)),
    "controlpanel": gear,
    "wlan": network,
    "udiskupdate": udisk,
}


def glyph_image(name, width, height, glyph, colour, size=None):
    """The glyph scaled into a square of size pixels, centred."""
    size = size or min(width, height)
    scale = size / 32.0
    ox = (width - size) / 2.0
    oy = (height - size) / 2.0
    shape = glyph()
    placed = lambda x, y: shape((x - ox) / scale, (y - oy) / scale)
    write_png(name, width, height, render(width, height, [(placed, solid(colour), 1.0)]))


def operation_images():
    for key, glyph in OPERATION_GLYPHS.items():
        for suffix in OPERATION_STATES.get(key, ("", "_pressed", "_disabled")):
            glyph_image("%s%s.png" % (key, suffix), 32, 32, glyph, GLYPH_STATES[suffix])


def module_images():
    for name, glyph in MODULE_GLYPHS.items():
        for suffix in MODULE_STATES.get(name, ("", "_pressed", "_disabled")):
            glyph_image("%s_toolbar%s.png" % (name, suffix), 48, 43, glyph, GLYPH_STATES[suffix], 34)
    for name, glyph in TITLE_GLYPHS.items():
        glyph_image("%s_title.png" % name, 24, 24, glyph, WHITE)


def toolbox_images():
    # Separator between tool-box items: a line that fades at both ends.
    line = []
    for y in range(43):
        fade = min(1.0, min(y + 0.5, 43 - y - 0.5) / 12.0)
        line.append([(0x8a, 0x9b, 0xa8, round(255 * fade))])
    write_png("toolbox_split.png", 1, 43, line)
    # Edge line along the top and bottom of a strip.
    write_png("split.png", 1024, 2, [[(0x0a, 0x12, 0x1e, 255)] * 1024, [(0x4b, 0x64, 0x7d, 255)] * 1024])
    for suffix, colour in (("", WHITE), ("_pressed", ACCENT)):
        write_png("left_arrow%s.png" % suffix, 21, 18,
                  render(21, 18, [(polygon([(15, 2), (15, 16), (5, 9)]), solid(colour), 1.0)]))
        write_png("right_arrow%s.png" % suffix, 21, 18,
                  render(21, 18, [(polygon([(6, 2), (6, 16), (16, 9)]), solid(colour), 1.0)]))


EDIT_STATES = {"_normal": EDIT_DARK, "_pressed": ACCENT_DARK, "_disabled": GREY}


def edit_images():
    glyph_image("edit_search.png", 18, 19, magnifier, EDIT_DARK, 17)
    glyph_image("webbrowser_default_urlicon.png", 22, 22, globe, EDIT_DARK, 22)
    for suffix, colour in EDIT_STATES.items():
        glyph_image("webbrowser_refresh%s.png" % suffix, 18, 19, lambda: circular_arrow(16, 16, 10, -60, 240, 3.6), colour, 18)
        glyph_image("webbrowser_stop%s.png" % suffix, 15, 14,
                    lambda: union(segment([(7, 7), (25, 25)], 4.5), segment([(25, 7), (7, 25)], 4.5)), colour, 14)
        glyph_image("webbrowser_search%s.png" % suffix, 18, 19, magnifier, colour, 17)


def messagebox_images():
    write_png("messagebox_title_bg.png", 1, 41, [[(0x07, 0x1f, 0x36, 255)] for _ in range(41)])
    strip = [[(0xbb, 0xbc, 0xbb, 255)] for _ in range(52)]
    strip[0] = [(0x46, 0x47, 0x47, 255)]
    write_png("messagebox_buttonsbox.png", 1, 52, strip)


def column_rows(width, colours):
    """An image whose every row is one colour: colours is a list of rgba."""
    return [[c] * width for c in colours]


def lerp(c0, c1, t):
    return tuple(int(round(c0[i] + (c1[i] - c0[i]) * t)) for i in range(len(c0)))


def table_menu_images():
    # Translucent light rows: the separators below and the pressed cell
    # behind show through.
    top, bottom = (0xee, 0xf1, 0xf4, 215), (0xcb, 0xd3, 0xdc, 215)
    write_png("menu_h_bg.png", 1024, 50, column_rows(1024, [lerp(top, bottom, y / 49.0) for y in range(50)]))
    write_png("menu_h_bg_h_split.png", 1024, 2, column_rows(1024, [(0x8a, 0x96, 0xa3, 255), (0xff, 0xff, 0xff, 255)]))
    fade = [min(1.0, min(y, 35 - y) / 8.0) for y in range(36)]
    write_png("menu_h_bg_v_split.png", 2, 36,
              [[(0x8a, 0x96, 0xa3, int(255 * f)), (0xff, 0xff, 0xff, int(255 * f))] for f in fade])
    write_png("menu_h_pressed.png", 4, 50,
              column_rows(4, [lerp(ACCENT + (255,), ACCENT_DARK + (255,), y / 49.0) for y in range(50)]))


def calendar_images():
    for suffix, colour in (("", WHITE), ("_pressed", ACCENT)):
        glyph_image("left_single_arrow%s.png" % suffix, 24, 24, lambda: chevron("left"), colour, 22)
        glyph_image("right_single_arrow%s.png" % suffix, 24, 24, lambda: chevron("right"), colour, 22)
    box = outline(1, 1, 31, 31, 1.5, 4.0)
    plus = union(box, rect(9, 14.5, 23, 17.5), rect(14.5, 9, 17.5, 23))
    write_png("plus.png", 32, 32, render(32, 32, [(plus, solid(WHITE), 1.0)]))
    minus_sign = union(box, rect(9, 14.5, 23, 17.5))
    write_png("minus.png", 32, 32, render(32, 32, [(minus_sign, solid(WHITE), 1.0)]))


def setting_images():
    # The line under each row of the settings menu: a dark groove over a
    # lighter edge.
    write_png("controlpanel_split.png", 4, 2, column_rows(4, [(0x16, 0x22, 0x30, 255), (0x46, 0x57, 0x6a, 255)]))


def pager_and_tab_images():
    # Pager arrows, the size of a tool-bar button.
    arrow = {"left": lambda: segment([(19, 7), (11, 16), (19, 25)], 3.5),
             "right": lambda: segment([(13, 7), (21, 16), (13, 25)], 3.5)}
    for direction, glyph in arrow.items():
        for suffix in ("", "_pressed", "_disabled"):
            glyph_image("%s_arrow_toolbar%s.png" % (direction, suffix), 48, 43, glyph, GLYPH_STATES[suffix], 34)
    # Module strip: the bottom bar's blue band, tiled across.
    strip = vgradient(72, [(0.0, (0x2b, 0x3c, 0x52)), (0.5, (0x1b, 0x2a, 0x3d)), (1.0, (0x0c, 0x14, 0x20))])
    write_png("commonbar.png", 1, 72, render(1, 72, [
        (everywhere, strip, 1.0),
        (rect(0, 0, 1, 1), solid((0x5b, 0x8b, 0xa3)), 1.0),
        (rect(0, 71, 1, 72), solid(DARK), 1.0)]))
    # Paging buttons: a translucent dark plate with a double chevron.
    for name, direction in (("scroll_pageup.png", "up"), ("scroll_pagedown.png", "down")):
        sx, sy = 40 / 32.0, 40 / 32.0
        glyph = chevrons(direction)
        placed = lambda x, y, g=glyph: g((x - 7.5) / sx, (y) / sy)
        write_png(name, 55, 40, render(55, 40, [
            (rounded_rect(0, 0, 55, 40, 6), solid(DARK), 0.7),
            (lambda x, y: rounded_rect(0, 0, 55, 40, 6)(x, y) and not rounded_rect(1, 1, 54, 39, 5)(x, y),
             solid(BORDER), 1.0),
            (placed, solid(WHITE), 1.0)]))
    # Browser tabs: the faces are tiled inside a 1-pixel frame of a 26-pixel tab.
    other = vgradient(24, [(0.0, (0xe6, 0xea, 0xee)), (1.0, (0xc2, 0xca, 0xd2))])
    write_png("webbrowser_tabbar_other.png", 1, 24, render(1, 24, [(everywhere, other, 1.0)]))
    current = vgradient(24, [(0.0, (0x3e, 0xb9, 0xd6)), (0.5, (0x1e, 0x89, 0xb1)), (1.0, (0x01, 0x5d, 0x90))])
    write_png("webbrowser_tabbar_current.png", 1, 24, render(1, 24, [(everywhere, current, 1.0)]))
    back = vgradient(28, [(0.0, (0x24, 0x33, 0x46)), (1.0, (0x0e, 0x17, 0x24))])
    write_png("webbrowser_tabbar_background.png", 4, 28, render(4, 28, [
        (everywhere, back, 1.0),
        (lambda x, y: (int(x) + int(y)) % 4 == 0, solid((0x2d, 0x3f, 0x56)), 0.35)]))
    cross = lambda: union(segment([(9, 9), (23, 23)], 4), segment([(23, 9), (9, 23)], 4))
    for suffix in ("", "_pressed", "_disabled"):
        glyph_image("webbrowser_closetab%s.png" % suffix, 14, 14, cross, GLYPH_STATES[suffix], 14)
    plus = lambda: union(rect(14, 6, 18, 26), rect(6, 14, 26, 18))
    for suffix, state in (("_normal", ""), ("_pressed", "_pressed"), ("_disabled", "_disabled")):
        colour = GLYPH_STATES[state]
        write_png("webbrowser_addtab%s.png" % suffix, 24, 22, render(24, 22, [
            (rounded_rect(0, 0, 24, 22, 4), solid(MOVE if state == "_pressed" else PANEL), 1.0),
            (lambda x, y: rounded_rect(0, 0, 24, 22, 4)(x, y) and not rounded_rect(1, 1, 23, 21, 3)(x, y),
             solid(BORDER), 1.0),
            (lambda x, y: plus()((x - 4) / 0.5, (y - 3) / 0.5), solid(colour), 1.0)]))


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    checkboxes()
    radios()
    arrows()
    branches()
    backgrounds()
    toolbox_images()
    edit_images()
    messagebox_images()
    operation_images()
    module_images()
    table_menu_images()
    calendar_images()
    setting_images()
    pager_and_tab_images()
