"""Worlds whose field values, or whose file names, ask the reader for far
more memory or time than they are worth (called from make_hostile.py's main):

  empty_strings      a gzip world of 80 million "" in one MFString of an
                     unknown node (300 KB packed, 240 MB unpacked; every
                     empty string costs the reader a text object of its own:
                     refused, the field values bound)
  asciitext_strings  an AsciiText of 10 million "" (30 MB, plain; refused)
  long_indices       a gzip world of one IndexedFaceSet of 120 million
                     indices (refused)
  vec3f_flood        a gzip world of one Coordinate3 of 40 million points
                     (refused)
  image_flood        a gzip world of a Texture2 image of 10000 x 12000 one-
                     component pixels, each written as "0" (its 120 MB of
                     pixels are read; the texel bound leaves it out)
  declared_fields    a gzip world of 1.9 million unknown nodes declaring 8
                     fields each (refused, the field values bound)
  value_inlines      four inline worlds (one under two names) of 3 million
                     "" each (9 MB plain apiece, 168 MB of values): together
                     past the bound, so the first two are shown, the others
                     are left out and the status line says why
  bmp_spellings      one 8 x 8 BMP named 100,000 ways: 1000 hard links to
                     it, each under 100 spellings ("./" repeated 0 to 99
                     times); decoded once

With small set (the test suite's sanitizer build), the worlds are a tenth
of the size or less and those that need a great deal of work to refuse are
left out; the bounds are the same."""
import gzip
import os
import struct
import zlib

HEADER = "#VRML V1.0 ascii\n"


def repeated_gz(head, piece, count, tail):
    """A gzip file of head, `count` copies of piece, and tail: the copies
    are compressed a megabyte at a time."""
    block = piece * max(1, (1 << 20) // len(piece))
    per = (1 << 20) // len(piece) or 1
    z = zlib.compressobj(9, zlib.DEFLATED, 31)
    out = [z.compress(head)]
    left = count
    while left >= per:
        out.append(z.compress(block))
        left -= per
    out.append(z.compress(piece * left + tail))
    out.append(z.flush())
    return b"".join(out)


def bmp_8x8():
    """A 24-bit BMP of 8 x 8 pixels, a red and white check."""
    rows = b""
    for y in range(8):
        for x in range(8):
            rows += bytes([0, 0, 255]) if (x + y) % 2 else bytes([255, 255, 255])
    header = struct.pack("<IiiHHIIiiII", 40, 8, 8, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    offset = 14 + len(header)
    return b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset) + header + rows


def write_memory_worlds(outdir, small=False):
    """Writes the worlds into outdir (the files they inline into
    outdir/parts, which make_hostile.py makes)."""
    parts = os.path.join(outdir, "parts")
    os.makedirs(parts, exist_ok=True)
    scale = 10 if small else 1

    def put(name, data):
        with open(os.path.join(outdir, name), "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode())

    put("empty_strings.wrl.gz", repeated_gz(
        (HEADER + "Separator { Cube { }\nThing { fields [ MFString words ] words [").encode(),
        b'"",', 80000000 // scale, b'""] }\n}\n'))
    text = HEADER + "Separator { AsciiText { string [" + '"",' * (10000000 // scale) + '""] } }\n'
    put("asciitext_strings.wrl", text)
    if not small:
        put("long_indices.wrl.gz", repeated_gz(
            (HEADER + "Separator { Coordinate3 { point [0 0 0, 1 0 0, 0 1 0] }\n"
             "IndexedFaceSet { coordIndex [").encode(), b"0,", 120000000, b"0] } }\n"))
        put("vec3f_flood.wrl.gz", repeated_gz(
            (HEADER + "Separator { Coordinate3 { point [").encode(), b"0 0 0,", 40000000,
            b"0 0 0] } PointSet { } }\n"))
        put("image_flood.wrl.gz", repeated_gz(
            (HEADER + "Separator { Texture2 { image 10000 12000 1").encode(), b" 0", 120000000,
            b" } Cube { } }\n"))
    fields = "fields [ SFLong a, SFLong b, SFFloat c, SFString d, MFLong e, MFString f, SFVec3f g, SFBool h ]"
    put("declared_fields.wrl.gz", repeated_gz(
        (HEADER + "Separator { Cube { }\n").encode(), ("Thing { %s }\n" % fields).encode(),
        1900000 // scale, b"}\n"))

    # Inline worlds whose values together pass the bound.
    strings = 3000000 // scale
    inline = HEADER + "Separator { Sphere { }\nThing { fields [ MFString words ] words [" + '"",' * strings + '""] } }\n'
    with open(os.path.join(parts, "values.wrl"), "w") as f:
        f.write(inline)
    names = ["parts/values.wrl", "./parts/values.wrl"]
    for k in range(3):
        with open(os.path.join(parts, "values_%d.wrl" % k), "w") as f:
            f.write(inline.replace("Sphere", "Cube"))
        names.append("parts/values_%d.wrl" % k)
    put("value_inlines.wrl", HEADER + "Separator { PerspectiveCamera { position 6 0 20 }\n" + "".join(
        "Separator { Translation { translation %d 0 0 } WWWInline { name \"%s\" } }\n" % (3 * i, n)
        for i, n in enumerate(names)) + "}\n")

    # One BMP under 1000 hard links, each named 100 ways.
    links = os.path.join(parts, "links")
    os.makedirs(links, exist_ok=True)
    first = os.path.join(links, "l000.bmp")
    with open(first, "wb") as f:
        f.write(bmp_8x8())
    count = 100 if small else 1000
    for k in range(1, count):
        link = os.path.join(links, "l%03d.bmp" % k)
        if os.path.lexists(link):
            os.remove(link)
        os.link(first, link)
    nodes = []
    for k in range(count):
        for p in range(100):
            nodes.append("Separator { Translation { translation %d %d 0 } Texture2 { filename \"%sparts/links/l%03d.bmp\" } "
                         "Cube { width 0.8 height 0.8 depth 0.8 } }\n" % (k % 100, (k // 100) * 100 + p, "./" * p, k))
    put("bmp_spellings.wrl", HEADER + "Separator { Scale { scaleFactor 0.01 0.01 0.01 }\n" + "".join(nodes) + "}\n")
