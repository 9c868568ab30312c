#!/usr/bin/env python3
"""Writes the seed inputs of the geometry fuzz target: an L-shaped hexagon,
a U shape with collinear tops and a bow tie, each as a corner count followed
by three signed bytes per point (x, y, z in quarter units)."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

SHAPES = {
    "l_shape": [(0, 0), (8, 0), (8, 4), (4, 4), (4, 8), (0, 8)],
    "u_shape": [(0, 0), (12, 0), (12, 8), (8, 8), (8, 4), (4, 4), (4, 8), (0, 8)],
    "bow_tie": [(0, 0), (4, 4), (4, 0), (0, 4)],
}

for name, shape in SHAPES.items():
    data = bytearray([len(shape)])
    for x, y in shape:
        data += bytes([x & 0xFF, y & 0xFF, 0])
    with open(os.path.join(HERE, name + ".bin"), "wb") as f:
        f.write(bytes(data))
