#!/usr/bin/env python3
"""Draws the control panel's three strips and the about pages' picture and
writes them as BMP files beside this script:

  panel_up.bmp        bitmap 176: every button up
  panel_selected.bmp  bitmap 177: every button in its on state
  panel_held.bmp      bitmap 179: every button pressed
  about.bmp           bitmap 142: the picture on the left of the about pages

The strips are 480 x 32 pixels, 4 bits per pixel, one 16-colour palette;
the buttons lie in the image rectangles the panel's code uses (BUTTONS
below). The picture is 158 x 212 pixels, 8 bits per pixel. Python 3's
standard library only.

Usage: make_bitmaps.py [--png DIR]   (--png also writes enlarged PNG
previews into DIR, which should lie outside the source tree)
"""
import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# ---- The strip's palette ---------------------------------------------------
BLACK, BACK, FACE, LIGHT, DARK, TEXT, DIM, AMBER, AMBER_DARK, SEL_FACE, SEL_LIGHT, WHITE, SEL_DARK, HELD_FACE, \
    LAMP, LOGO = range(16)
PALETTE16 = [
    (0, 0, 0),        # BLACK: the busy meter's track
    (0, 0, 0),        # BACK: the strip between the buttons, black as the panel around it
    (58, 66, 82),     # FACE: a button up
    (104, 116, 138),  # LIGHT: the lit edge of a bevel
    (12, 14, 20),     # DARK: the shaded edge of a bevel
    (214, 222, 234),  # TEXT: labels and icons up
    (138, 150, 168),  # DIM: second tone of icons, labels held
    (255, 184, 48),   # AMBER: the accent of a selected button
    (150, 96, 16),    # AMBER_DARK
    (30, 80, 140),    # SEL_FACE: a selected button
    (96, 160, 224),   # SEL_LIGHT
    (255, 255, 255),  # WHITE: labels selected
    (16, 40, 76),     # SEL_DARK
    (40, 46, 58),     # HELD_FACE: a button pressed
    (255, 236, 140),  # LAMP: the lit headlight
    (200, 64, 56),    # LOGO: the maker's mark
]

WIDTH, HEIGHT = 480, 32
# The panel shows image rows 0..29 and columns 0..477; the rest lies under
# its black border. The panel is black wherever the strip is not (its
# border, and all of it right of the strip in a wider window), so the
# strip's ground is black too and the strip runs on into the panel.
VISIBLE_BOTTOM = 30

# Image rectangles (left, top, right, bottom; right and bottom exclusive).
BUTTONS = {
    "maker": (0, 0, 34, 32),
    "walk": (45, 8, 99, 28),
    "fly": (105, 8, 135, 32),
    "examine": (140, 8, 231, 28),
    "reset": (375, 8, 437, 28),
    "headlight": (243, 5, 362, 32),
    "help": (455, 8, 469, 28),
}
METER = (47, 1, 47 + 384, 5)  # the busy meter's strip
SEPARATORS = (38, 237, 368, 446)

# ---- A 5 x 7 pixel font of our own -------------------------------------------
GLYPHS = {
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    " ": ["....."] * 7,
}
GLYPH_W, GLYPH_H, GLYPH_GAP = 5, 7, 1

QUESTION = [
    "..####..",
    ".##..##.",
    "##....##",
    "......##",
    ".....##.",
    "....##..",
    "...##...",
    "...##...",
    "........",
    "...##...",
    "...##...",
]

WALKER = [
    "....##....",
    "....##....",
    "..........",
    "...####...",
    "..#.##.#..",
    ".#..##..#.",
    "....##....",
    "....##....",
    "...#..#...",
    "..#....#..",
    ".#......#.",
    "#........#",
]

CUBE = [
    "....ttt....",
    "..ttttttt..",
    "ttttttttttt",
    "lltttttttrr",
    "llllltrrrrr",
    "lllllrrrrrr",
    "lllllrrrrrr",
    "lllllrrrrrr",
    "lllllrrrrrr",
    ".llllrrrrr.",
    "...llrrr...",
]

GLIDER = [
    "##..............",
    ".###............",
    "..#####.........",
    "...########.....",
    "....###########.",
    "...########.....",
    "..#####.........",
    ".###............",
    "##..............",
]


def text_width(text, scale=1):
    return (len(text) * (GLYPH_W + GLYPH_GAP) - GLYPH_GAP) * scale


class Canvas:
    """A picture of palette indices (strips) or RGB triples (the picture)."""

    def __init__(self, width, height, fill):
        self.width, self.height = width, height
        self.px = [[fill] * width for _ in range(height)]

    def put(self, x, y, c):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.px[y][x] = c

    def get(self, x, y):
        return self.px[y][x]

    def fill(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                self.px[y][x] = c

    def pattern(self, x0, y0, rows, c):
        """Rows of a pattern: '#' in colour c, or, with c a dict, each
        character in its colour; other characters leave the pixel alone."""
        colours = c if isinstance(c, dict) else {"#": c}
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch in colours:
                    self.put(x0 + dx, y0 + dy, colours[ch])

    def triangle(self, a, b, p, c):
        """A filled triangle of the points a, b, p."""
        xs, ys = (a[0], b[0], p[0]), (a[1], b[1], p[1])
        def side(u, v, q):
            return (v[0] - u[0]) * (q[1] - u[1]) - (v[1] - u[1]) * (q[0] - u[0])
        for y in range(int(min(ys)) - 1, int(max(ys)) + 2):
            for x in range(int(min(xs)) - 1, int(max(xs)) + 2):
                q = (x + 0.5, y + 0.5)
                s1, s2, s3 = side(a, b, q), side(b, p, q), side(p, a, q)
                if (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0):
                    self.put(x, y, c)

    def arrow_arc(self, cx, cy, rx, ry, start, end, c, thick=1.0, head=3.0):
        """An arc with an arrowhead at its end, pointing the way it runs."""
        self.arc(cx, cy, rx, ry, start, end, c, thick)
        a = math.radians(end)
        ex, ey = cx + rx * math.cos(a), cy + ry * math.sin(a)
        sign = 1 if end > start else -1
        tx, ty = -rx * math.sin(a) * sign, ry * math.cos(a) * sign
        n = math.hypot(tx, ty) or 1.0
        tx, ty = tx / n, ty / n
        nx, ny = -ty, tx
        tip = (ex + tx * head, ey + ty * head)
        self.triangle((ex + nx * head, ey + ny * head), (ex - nx * head, ey - ny * head), tip, c)

    def text(self, x0, y0, text, c, scale=1):
        x = x0
        for ch in text:
            for dy, row in enumerate(GLYPHS[ch]):
                for dx, bit in enumerate(row):
                    if bit == "#":
                        self.fill(x + dx * scale, y0 + dy * scale, x + (dx + 1) * scale, y0 + (dy + 1) * scale, c)
            x += (GLYPH_W + GLYPH_GAP) * scale

    def disc(self, cx, cy, r, c):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.put(x, y, c)

    def arc(self, cx, cy, rx, ry, start, end, c, thick=1.0):
        """Points of an ellipse from angle start to end (degrees, 0 = right,
        growing clockwise on the screen), `thick` pixels wide."""
        steps = int(abs(end - start) * 2) + 1
        for i in range(steps + 1):
            a = math.radians(start + (end - start) * i / steps)
            x, y = cx + rx * math.cos(a), cy + ry * math.sin(a)
            self.disc(x, y, thick / 2, c)


# ---- The strip -------------------------------------------------------------
class Look:
    """The colours and offset of one of the three states of every button."""

    def __init__(self, face, top_left, bottom_right, ink, ink2, accent, shift):
        self.face, self.top_left, self.bottom_right = face, top_left, bottom_right
        self.ink, self.ink2, self.accent, self.shift = ink, ink2, accent, shift


LOOKS = {
    "up": Look(FACE, LIGHT, DARK, TEXT, DIM, DIM, 0),
    "selected": Look(SEL_FACE, SEL_LIGHT, SEL_DARK, WHITE, SEL_LIGHT, AMBER, 0),
    "held": Look(HELD_FACE, DARK, LIGHT, DIM, FACE, AMBER_DARK, 1),
}


def bevel(c, rect, look):
    x0, y0, x1, y1 = rect
    y1 = min(y1, VISIBLE_BOTTOM)
    c.fill(x0, y0, x1, y1, look.face)
    c.fill(x0, y0, x1, y0 + 1, look.top_left)
    c.fill(x0, y0, x0 + 1, y1, look.top_left)
    c.fill(x0, y1 - 1, x1, y1, look.bottom_right)
    c.fill(x1 - 1, y0, x1, y1, look.bottom_right)
    for x, y in ((x0, y0), (x1 - 1, y0), (x0, y1 - 1), (x1 - 1, y1 - 1)):
        c.put(x, y, BACK)  # rounded corners
    return x0, y0, x1, y1


def label(c, area, text, look, y):
    """The text centred in the columns area[0]..area[1]."""
    x = area[0] + (area[1] - area[0] - text_width(text)) // 2
    c.text(x + look.shift, y + look.shift, text, look.ink)


def draw_maker(c, look):
    x0, y0, x1, y1 = bevel(c, (0, 1, 34, 30), look)
    s = look.shift
    # The maker's mark: a V of two thick strokes over a horizon line.
    mark = LOGO if look is LOOKS["up"] else look.accent
    for i in range(16):
        t = i / 15.0
        lx, rx = 7 + t * 9, 27 - t * 9
        yy = 6 + t * 14
        c.disc(lx + s, yy + s, 1.9, mark)
        c.disc(rx + s, yy + s, 1.9, mark)
    c.fill(6 + s, 24 + s, 28 + s, 25 + s, look.ink2)


def draw_walk(c, look):
    x0, y0, x1, y1 = bevel(c, BUTTONS["walk"], look)
    s = look.shift
    c.pattern(x0 + 5 + s, y0 + 4 + s, WALKER, look.accent if look is not LOOKS["up"] else look.ink)
    label(c, (x0 + 17, x1 - 2), "WALK", look, y0 + 7)


def draw_fly(c, look):
    x0, y0, x1, y1 = bevel(c, BUTTONS["fly"], look)
    s = look.shift
    c.pattern(x0 + 7 + s, y0 + 2 + s, GLIDER, look.accent if look is not LOOKS["up"] else look.ink)
    label(c, (x0, x1), "FLY", look, y0 + 13)


def draw_examine(c, look):
    x0, y0, x1, y1 = bevel(c, BUTTONS["examine"], look)
    s = look.shift
    cx, cy = x0 + 13 + s, y0 + 10 + s
    up = look is LOOKS["up"]
    orbit = look.ink if up else look.accent
    # A cube with an arrow running round it: the back of the orbit first,
    # then the cube, then the front of the orbit with its head.
    c.arc(cx, cy + 1, 11, 3, 180, 360, look.ink2, 1.0)
    faces = {"up": (TEXT, DIM, LIGHT), "selected": (WHITE, SEL_LIGHT, AMBER), "held": (DIM, LIGHT, AMBER_DARK)}
    top, left, right = next(v for k, v in faces.items() if LOOKS[k] is look)
    c.pattern(cx - 5, cy - 6, CUBE, {"t": top, "l": left, "r": right})
    c.arrow_arc(cx, cy + 1, 11, 3, 0, 155, orbit, 1.0, 2.5)
    label(c, (x0 + 26, x1 - 3), "EXAMINE", look, y0 + 7)


def draw_headlight(c, look):
    x0, y0, x1, y1 = bevel(c, BUTTONS["headlight"], look)
    s = look.shift
    on = look is LOOKS["selected"]
    cx, cy = x0 + 10 + s, y0 + 12 + s
    # The lamp: a housing on the left, the glass as a half disc, rays to the right.
    c.fill(cx - 6, cy - 3, cx - 1, cy + 4, look.ink2)
    for y in range(-6, 7):
        for x in range(0, 7):
            if x * x + y * y <= 36:
                c.put(cx + x, cy + y, LAMP if on else look.ink)
    c.fill(cx - 1, cy - 6, cx, cy + 7, look.ink2)
    ray = AMBER if on else look.ink2
    for dy in (-6, -3, 0, 3, 6):
        for k in range(5):
            c.put(cx + 9 + k, cy + dy + (dy * k) // 8, ray)
    label(c, (x0 + 26, x1 - 12), "HEADLIGHT", look, y0 + 9)
    # A lamp that shows on or off.
    c.disc(x1 - 7 + s, y0 + 12.5 + s, 2.6, AMBER if on else DARK)


def draw_reset(c, look):
    x0, y0, x1, y1 = bevel(c, BUTTONS["reset"], look)
    s = look.shift
    cx, cy = x0 + 10 + s, y0 + 10 + s
    ink = look.accent if look is not LOOKS["up"] else look.ink
    # An arrow turning back to where it started.
    c.arrow_arc(cx, cy, 5.0, 5.0, -45, 215, ink, 1.6, 2.8)
    c.disc(cx, cy, 1.2, look.ink2)
    label(c, (x0 + 19, x1 - 3), "RESET", look, y0 + 7)


def draw_help(c, look):
    x0, y0, x1, y1 = bevel(c, BUTTONS["help"], look)
    s = look.shift
    ink = look.accent if look is LOOKS["selected"] else look.ink
    c.pattern(x0 + 3 + s, y0 + 5 + s, [row[1:7] for row in QUESTION], ink)


def strip(look_name):
    look = LOOKS[look_name]
    c = Canvas(WIDTH, HEIGHT, BACK)
    c.fill(*METER, BLACK)
    for x in SEPARATORS:
        c.fill(x, 10, x + 1, 26, FACE)
    for draw in (draw_maker, draw_walk, draw_fly, draw_examine, draw_headlight, draw_reset, draw_help):
        draw(c, look)
    return c


# ---- The about picture ---------------------------------------------------------
ABOUT_W, ABOUT_H = 158, 212


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def about_picture():
    c = Canvas(ABOUT_W, ABOUT_H, (0, 0, 0))
    horizon = 132
    sky_top, sky_low = (10, 14, 48), (92, 60, 140)
    for y in range(horizon):
        t = round(y / (horizon - 1) * 40) / 40  # 41 bands
        c.fill(0, y, ABOUT_W, y + 1, mix(sky_top, sky_low, t))
    # Stars, placed by a fixed little generator so the picture is the same every run.
    seed = 12345
    for _ in range(40):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        x = seed % ABOUT_W
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        y = 36 + seed % (horizon - 50)
        c.put(x, y, (200, 206, 230) if seed % 3 else (255, 255, 255))
    # The floor: a grid running to a vanishing point on the horizon.
    floor_near, floor_far = (20, 40, 52), (44, 30, 80)
    for y in range(horizon, ABOUT_H):
        t = round((y - horizon) / (ABOUT_H - horizon - 1) * 16) / 16
        c.fill(0, y, ABOUT_W, y + 1, mix(floor_far, floor_near, t))
    grid = (64, 200, 210)
    vx = ABOUT_W / 2
    for k in range(-9, 10):
        for y in range(horizon, ABOUT_H):
            depth = (y - horizon) / (ABOUT_H - horizon)
            x = vx + k * 22 * depth * 1.6
            c.put(int(round(x)), y, mix(floor_far, grid, min(1.0, 0.25 + depth)))
    z = 1.0
    while True:
        y = horizon + int(80 / z)
        if y >= ABOUT_H:
            z += 0.6
            continue
        if y <= horizon + 1:
            break
        c.fill(0, y, ABOUT_W, y + 1, mix(floor_far, grid, min(1.0, 0.25 + (y - horizon) / 80)))
        z += 0.6
        if z > 40:
            break
    c.fill(0, horizon, ABOUT_W, horizon + 1, (140, 110, 200))
    # A shaded sphere floating over its shadow, and a cube standing beside it.
    for y in range(178, 196):
        for x in range(30, 92):
            if ((x + 0.5 - 60) / 24) ** 2 + ((y + 0.5 - 186) / 6) ** 2 <= 1:
                c.put(x, y, (10, 18, 28))
    light = (-0.5, -0.6, 0.62)
    scx, scy, sr = 60, 120, 26
    base = (255, 140, 40)
    for y in range(scy - sr, scy + sr + 1):
        for x in range(scx - sr, scx + sr + 1):
            dx, dy = (x + 0.5 - scx) / sr, (y + 0.5 - scy) / sr
            d2 = dx * dx + dy * dy
            if d2 > 1:
                continue
            nz = math.sqrt(1 - d2)
            lam = max(0.0, dx * light[0] + dy * light[1] + nz * light[2])
            shine = max(0.0, lam) ** 24
            level = round((0.18 + 0.82 * lam) * 20) / 20  # 21 shades
            col = mix((0, 0, 0), base, level)
            if shine > 0.5:
                col = mix(col, (255, 255, 230), round(shine * 4) / 4)
            c.put(x, y, col)
    # The cube: three faces in three tones of blue, each face two triangles.
    cx, cy, e = 118, 184, 18
    top = [(cx, cy - 2 * e), (cx + e, cy - 1.5 * e), (cx, cy - e), (cx - e, cy - 1.5 * e)]
    left = [(cx - e, cy - 1.5 * e), (cx, cy - e), (cx, cy), (cx - e, cy - 0.5 * e)]
    right = [(cx, cy - e), (cx + e, cy - 1.5 * e), (cx + e, cy - 0.5 * e), (cx, cy)]
    for quad, col in ((left, (60, 100, 200)), (right, (30, 56, 130)), (top, (150, 190, 255))):
        c.triangle(quad[0], quad[1], quad[2], col)
        c.triangle(quad[0], quad[2], quad[3], col)
    # The product's name over the sky.
    name = "VR PALIX"
    w = text_width(name, 2)
    x = (ABOUT_W - w) // 2
    c.text(x + 1, 15, name, (20, 10, 40), 2)
    c.text(x, 14, name, (255, 214, 120), 2)
    c.fill(x, 33, x + w, 34, (255, 150, 60))
    return c


# ---- BMP and PNG writing --------------------------------------------------------
def bmp_bytes(width, height, bits, palette, index_rows):
    """A BMP file: file header, BITMAPINFOHEADER, palette, rows bottom-up,
    each padded to 4 bytes."""
    stride = ((width * bits + 31) // 32) * 4
    body = bytearray()
    for row in reversed(index_rows):
        line = bytearray()
        if bits == 4:
            for x in range(0, width, 2):
                hi = row[x]
                lo = row[x + 1] if x + 1 < width else 0
                line.append((hi << 4) | lo)
        else:
            line.extend(row)
        line.extend(b"\0" * (stride - len(line)))
        body += line
    colours = 1 << bits
    table = bytearray()
    for i in range(colours):
        r, g, b = palette[i] if i < len(palette) else (0, 0, 0)
        table += bytes((b, g, r, 0))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(body), 2835, 2835, len(palette),
                       len(palette))
    offset = 14 + len(info) + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(body), 0, 0, offset)
    return header + info + table + body


def indexed(canvas):
    """The canvas of RGB triples as palette indices and the palette."""
    palette, index = [], {}
    rows = []
    for row in canvas.px:
        out = []
        for col in row:
            if col not in index:
                index[col] = len(palette)
                palette.append(col)
            out.append(index[col])
        rows.append(out)
    if len(palette) > 256:
        raise SystemExit(f"the about picture has {len(palette)} colours; 256 fit")
    return rows, palette


def png_bytes(width, height, rgb_rows, scale):
    raw = bytearray()
    for row in rgb_rows:
        line = bytearray(b"\0")
        for col in row:
            line += bytes(col) * scale
        raw += bytes(line) * scale
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))
    ihdr = struct.pack(">IIBBBBB", width * scale, height * scale, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(raw))) + \
        chunk(b"IEND", b"")


def main(argv):
    png_dir = None
    if len(argv) == 3 and argv[1] == "--png":
        png_dir = argv[2]
        os.makedirs(png_dir, exist_ok=True)
    elif len(argv) != 1:
        raise SystemExit(__doc__)
    for name, look in (("panel_up", "up"), ("panel_selected", "selected"), ("panel_held", "held")):
        c = strip(look)
        with open(os.path.join(HERE, name + ".bmp"), "wb") as f:
            f.write(bmp_bytes(WIDTH, HEIGHT, 4, PALETTE16, c.px))
        if png_dir:
            rgb = [[PALETTE16[i] for i in row] for row in c.px]
            with open(os.path.join(png_dir, name + ".png"), "wb") as f:
                f.write(png_bytes(WIDTH, HEIGHT, rgb, 3))
    c = about_picture()
    rows, palette = indexed(c)
    with open(os.path.join(HERE, "about.bmp"), "wb") as f:
        f.write(bmp_bytes(ABOUT_W, ABOUT_H, 8, palette, rows))
    if png_dir:
        with open(os.path.join(png_dir, "about.png"), "wb") as f:
            f.write(png_bytes(ABOUT_W, ABOUT_H, c.px, 3))


if __name__ == "__main__":
    main(sys.argv)
