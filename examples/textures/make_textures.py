#!/usr/bin/env python3
"""Makes the example worlds' texture files: a brick wall (24-bit BMP), a
leaf with a transparent background (GIF89a, 48x40 so the viewer has to
scale it to powers of two) and a marble slab (JPEG, through cjpeg).

Run from this folder: python3 make_textures.py. The BMP and GIF writers
are the media tests' fixture helpers.

The pictures are dark: a texture is drawn lit, and the viewer's headlight
lights what faces the camera about three and a half times over, so each
texel is kShade of the colour it shows."""
import math
import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "data", "media"))
import make_images as mi  # noqa: E402


kShade = 0.27


def shaded(rgb):
    return tuple(int(round(c * kShade)) for c in rgb)


def brick(x, y):
    """64x64: four courses of bricks, mortar lines 2 pixels wide, rows bottom-up."""
    course = y // 16
    offset = 16 if course % 2 else 0
    mortar = y % 16 < 2 or (x + offset) % 32 < 2
    if mortar:
        return shaded((200, 205, 210))    # (b, g, r): pale grey mortar
    shade = ((x * 7 + y * 13) % 23) - 11  # a little grain
    return shaded((40 + shade, 60 + shade, 160 + shade))


def leaf_index(x, y, w=48, h=40):
    """0 transparent, 1 dark green edge, 2 green, 3 vein."""
    cx, cy = (x - w / 2) / (w / 2), (y - h / 2) / (h / 2)
    r = cx * cx / 0.85 + cy * cy / 0.45
    if abs(cy) < 0.06 and abs(cx) < 0.9:
        return 3
    if r < 0.8:
        return 2
    if r < 1.0:
        return 1
    return 0


def marble_ppm(w=64, h=64):
    px = bytearray()
    for y in range(h):
        for x in range(w):
            t = math.sin((x + 12 * math.sin(y / 9.0)) / 5.0) * 0.5 + 0.5
            v = int(170 + 70 * t)
            px += bytes(shaded((v, int(v * 0.96), int(v * 0.9))))
    return b"P6\n%d %d\n255\n" % (w, h) + bytes(px)


def main():
    os.chdir(here)
    mi.write("brick.bmp", mi.bmp_info(64, 64, 24, [], mi.rows(64, 64, 24, brick)))
    indices = [leaf_index(x, y) for y in range(40) for x in range(48)]
    colors = [(255, 255, 255)] + [shaded(c) for c in ((20, 80, 20), (60, 160, 50), (200, 230, 120))]
    mi.write("leaf.gif", mi.gif(48, 40, indices, global_colors=colors, global_bits=2,
                                extensions=mi.gce(0)))
    mi.write("marble.ppm", marble_ppm())
    subprocess.run(["cjpeg", "-quality", "85", "-outfile", "marble.jpg", "marble.ppm"], check=True)
    os.remove("marble.ppm")


if __name__ == "__main__":
    main()
