#!/usr/bin/env python3
"""Writes a generated benchmark world: a city of separate buildings, each an
IndexedFaceSet with its own Coordinate3 and Material, roughly one in five of
them with a concave (L-shaped) footprint, so the triangulator has work.

    make_world.py OUT.wrl [SHAPES] [solid]

SHAPES defaults to 4000, which gives a file of about 3 MB; 40000 gives about
30 MB. With "solid" the buildings are solid (ShapeHints), seen from outside
only, so their back faces are culled; otherwise every face is seen from both
sides. The output depends only on the arguments (fixed seed)."""
import math
import random
import sys


def footprint(rng, concave):
    """Corners of a building's outline, counter-clockwise seen from above."""
    w, d = rng.uniform(1, 4), rng.uniform(1, 4)
    if concave:
        cw, cd = w * rng.uniform(0.3, 0.7), d * rng.uniform(0.3, 0.7)
        return [(0, 0), (w, 0), (w, cd), (cw, cd), (cw, d), (0, d)]
    n = rng.choice((4, 4, 5, 6, 8))
    if n == 4:
        return [(0, 0), (w, 0), (w, d), (0, d)]
    r = min(w, d) / 2
    return [(r + r * math.cos(2 * math.pi * i / n), r + r * math.sin(2 * math.pi * i / n)) for i in range(n)]


def building(rng, x, z, concave, out):
    base = footprint(rng, concave)
    h = rng.uniform(2, 30)
    n = len(base)
    pts = [(x + px, 0.0, z + pz) for px, pz in base] + [(x + px, h, z + pz) for px, pz in base]
    faces = []
    # roof (counter-clockwise from above), floor (reversed), then walls
    faces.append([n + i for i in range(n)])
    faces.append([i for i in reversed(range(n))])
    for i in range(n):
        j = (i + 1) % n
        faces.append([i, j, n + j, n + i])
    r, g, b = rng.random(), rng.random(), rng.random()
    out.append("Separator {\n")
    out.append("  Material { ambientColor 0.2 0.2 0.2 diffuseColor %.3f %.3f %.3f specularColor 0.2 0.2 0.2 shininess 0.3 }\n"
               % (r, g, b))
    out.append("  Coordinate3 { point [\n")
    out.append(",\n".join("      %.5f %.5f %.5f" % p for p in pts))
    out.append(" ] }\n")
    out.append("  IndexedFaceSet { coordIndex [\n")
    out.append(",\n".join("    " + ", ".join(str(i) for i in f) + ", -1" for f in faces))
    out.append(" ] }\n")
    out.append("}\n")


def main():
    path = sys.argv[1]
    shapes = int(sys.argv[2]) if len(sys.argv) > 2 else 4000
    solid = len(sys.argv) > 3 and sys.argv[3] == "solid"
    rng = random.Random(1996)
    side = int(math.ceil(math.sqrt(shapes)))
    out = ["#VRML V1.0 ascii\n", "# A generated city of %d buildings.\n" % shapes, "Separator {\n",
           "DEF BackgroundColor Info { string \"0.6 0.7 0.85\" }\n",
           "PerspectiveCamera { position %.1f 60 %.1f orientation 1 0 0 -0.5 }\n" % (side * 2.5, side * 6.5),
           "DirectionalLight { direction -0.4 -1 -0.3 }\n"]
    if solid:
        out.append("ShapeHints { vertexOrdering CLOCKWISE shapeType SOLID }\n")
    for k in range(shapes):
        building(rng, (k % side) * 5.0, (k // side) * 5.0, rng.random() < 0.2, out)
    out.append("}\n")
    with open(path, "w") as f:
        f.write("".join(out))


if __name__ == "__main__":
    main()
