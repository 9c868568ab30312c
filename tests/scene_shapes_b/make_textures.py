#!/usr/bin/env python3
"""Builds the texture fixtures of the shape tests into data/.

Run from this folder: python3 make_textures.py. BMP and GIF files are
written byte by byte with the media tests' helpers; the JPEG file is made
with cjpeg from a generated PPM image.

- quad.bmp: 8 x 8, 24-bit; left half red, right half blue, top two rows green.
- wide.bmp: 100 x 60, 24-bit, gray (becomes a 128 x 64 texture).
- transparent.gif: 4 x 4 with a transparent index 1 whose colour (magenta)
  stands at index 3 too; index 0 white, 2 black.
- opaque.gif: the same pixels without a transparent colour.
- quad.jpg: 16 x 16; left half red, right half blue.
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "data", "media"))
from make_images import bmp_info, gce, gif, rows  # noqa: E402

RED, BLUE, GREEN, GRAY = (0, 0, 255), (255, 0, 0), (0, 255, 0), (128, 128, 128)  # (b, g, r)


def out(name):
    return os.path.join(HERE, "data", name)


def write(name, data):
    with open(out(name), "wb") as f:
        f.write(data)


def quad_pixel(x, y, width, height):
    # y counts from the bottom row of the BMP.
    if y >= height - 2:
        return GREEN
    return RED if x < width // 2 else BLUE


def main():
    write("quad.bmp", bmp_info(8, 8, 24, [], rows(8, 8, 24, lambda x, y: quad_pixel(x, y, 8, 8))))
    write("wide.bmp", bmp_info(100, 60, 24, [], rows(100, 60, 24, lambda x, y: GRAY)))
    colors = [(255, 255, 255), (255, 0, 255), (0, 0, 0), (255, 0, 255)]  # (r, g, b)
    indices = [0, 1, 2, 3] * 4
    write("transparent.gif", gif(4, 4, indices, global_colors=colors, global_bits=2, extensions=gce(1)))
    write("opaque.gif", gif(4, 4, indices, global_colors=colors, global_bits=2))
    ppm = out("quad.ppm")
    with open(ppm, "wb") as f:
        f.write(b"P6 16 16 255\n")
        for y in range(16):
            for x in range(16):
                f.write(bytes((255, 0, 0) if x < 8 else (0, 0, 255)))
    subprocess.run(["cjpeg", "-quality", "95", "-outfile", out("quad.jpg"), ppm], check=True)
    os.remove(ppm)


if __name__ == "__main__":
    main()
