#!/usr/bin/env python3
"""Writes the module's two 256-colour palettes as RIFF palette files:
shared.pal (resource "PAL" 170) and grey.pal (resource "PAL" 183).

Run from this folder: python3 make_palettes.py.
"""
import struct


def shared():
    colors = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
              (0, 128, 128), (192, 192, 192), (192, 220, 192), (166, 202, 240)]
    # A colour cube of 7 red x 8 green x 4 blue levels; a level i of n has the
    # value floor(255 i / (n - 1)); entry 10 + 32 r + 4 g + b.
    for r in range(7):
        for g in range(8):
            for b in range(4):
                colors.append((255 * r // 6, 255 * g // 7, 255 * b // 3))
    colors += [(226 + k, 0, 0) for k in range(12)]
    colors += [(255, 251, 240), (160, 160, 164), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
               (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
    assert len(colors) == 256
    return colors


def grey():
    return [(i, i, i) for i in range(256)]


def riff_palette(colors):
    data = struct.pack("<HH", 0x300, len(colors)) + b"".join(bytes([r, g, b, 0]) for (r, g, b) in colors)
    chunk = b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", 4 + len(chunk)) + b"PAL " + chunk


if __name__ == "__main__":
    with open("shared.pal", "wb") as f:
        f.write(riff_palette(shared()))
    with open("grey.pal", "wb") as f:
        f.write(riff_palette(grey()))
