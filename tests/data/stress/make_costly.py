#!/usr/bin/env python3
"""Makes small worlds whose work once grew much faster than the world, or
never ended:

    make_costly.py OUTDIR [--small]

  text_3e9, text_1e30   AsciiText of FontStyle size 3e9 and 1e30 (drawn,
                        squeezed into the largest bitmap)
  text_minus_1e30       size -1e30 (nothing to draw)
  text_1e39             size 1e39, beyond a float: infinite (nothing to draw)
  fan                   200,000 triangles round one corner, in one plane:
                        every face at that corner takes every other one
  cone_fan              the same fan with its centre raised into a cone's
                        apex: each face there takes only its neighbours, so
                        the apex has as many normals as faces
  names_alike           40,000 DEF names "n" + A + A for 24-character texts
                        A (alike under a hash that XORs each byte in at a
                        shift repeating every 24 characters), each USEd once
  unknown_fields        a node of an unknown class declaring 300,000 fields,
                        each given a value, beside a cube
  lod_children          a LOD of 100,000 children
  scans                 a cube with a 4096 x 4096 progressive JPEG texture of
                        20,000 scans (its last scan repeated; refused)

--small makes the fans, the names, the fields and the LOD a quarter as large
or less (for the test suite's sanitizer build; the JPEG stays). Every world
shows a red cube beside its own content (3 units along x), so its picture is
never empty. Needs cjpeg (libjpeg-turbo-progs) for the JPEG.
Deterministic output."""
import math
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # the tests run this: nothing lands in the sources
from worldfiles import HEADER, arguments, write_all  # noqa: E402
CUBE = "Separator { Translation { translation 3 0 0 } Material { diffuseColor 1 0 0 } Cube { } }\n"


def world(body):
    return HEADER + "Separator {\n" + CUBE + body + "}\n"


def text(size):
    return world("FontStyle { size %s } AsciiText { string \"x\" }\n" % size)


def fan(n, apex=0):
    points = ["0 0 %g" % apex] + ["%.7f %.7f 0" % (math.cos(2 * math.pi * i / n), math.sin(2 * math.pi * i / n))
                            for i in range(n)]
    faces = ["0, %d, %d, -1" % (1 + i, 1 + (i + 1) % n) for i in range(n)]
    return world("Separator { ShapeHints { creaseAngle 0.5 }\nCoordinate3 { point [\n" + ",\n".join(points) +
                 " ] }\nIndexedFaceSet { coordIndex [\n" + ",\n".join(faces) + " ] } }\n")


def names_alike(n):
    names = ["n" + ("x%023d" % i) * 2 for i in range(n)]
    defs = "".join("DEF %s Info { string \"%d\" }\n" % (name, i) for i, name in enumerate(names))
    uses = "".join("USE %s\n" % name for name in names)
    return world(defs + uses)


def unknown_fields(n):
    declared = ", ".join("SFFloat f%d" % i for i in range(n))
    values = "".join("f%d %d\n" % (i, i % 7) for i in range(n))
    return world("Gadget { fields [ " + declared + " ]\n" + values + "}\n")


def lod_children(n):
    children = "".join("Separator { Translation { translation %d 0 0 } Cube { } }\n" % (i % 50) for i in range(n))
    return world("LOD { range [ 1000, 2000 ]\n" + children + "}\n")


def scans_jpeg(outdir, count):
    """A flat 4096 x 4096 grey picture, progressive, with its last scan
    repeated until the file has `count` scans."""
    pgm = os.path.join(outdir, "flat.pgm")
    jpg = os.path.join(outdir, "flat.jpg")
    with open(pgm, "wb") as f:
        f.write(b"P5\n4096 4096\n255\n" + bytes([128]) * (4096 * 4096))
    subprocess.run(["cjpeg", "-progressive", "-grayscale", "-outfile", jpg, pgm], check=True)
    data = open(jpg, "rb").read()
    os.remove(pgm)
    os.remove(jpg)
    # Scans start at SOS markers (FF DA; entropy-coded data never holds
    # them); the last runs to the EOI marker.
    starts = []
    i = data.find(b"\xff\xda")
    while i >= 0:
        starts.append(i)
        i = data.find(b"\xff\xda", i + 2)
    assert data[-2:] == b"\xff\xd9"
    last = data[starts[-1]:-2]
    return data[:-2] + last * (count - len(starts)) + data[-2:]


def worlds(outdir, small):
    out = {
        "text_3e9.wrl": text("3e9"),
        "text_1e30.wrl": text("1e30"),
        "text_minus_1e30.wrl": text("-1e30"),
        "text_1e39.wrl": text("1e39"),
        "fan.wrl": fan(50000 if small else 200000),
        "cone_fan.wrl": fan(50000 if small else 200000, 1),
        "names_alike.wrl": names_alike(10000 if small else 40000),
        "unknown_fields.wrl": unknown_fields(60000 if small else 300000),
        "lod_children.wrl": lod_children(10000 if small else 100000),
        "scans.wrl": world("Separator { Texture2 { filename \"scans.jpg\" } Cube { } }\n"),
        "scans.jpg": scans_jpeg(outdir, 20000),
    }
    return out


def main():
    outdir, small = arguments()
    os.makedirs(outdir, exist_ok=True)
    write_all(outdir, worlds(outdir, small))


if __name__ == "__main__":
    main()
