#!/usr/bin/env python3
"""Makes small worlds that ask the viewer for a great deal of work:

    make_hostile.py OUTDIR [--small]

Every world the viewer is to be started on lies in OUTDIR itself; the files
they inline lie in OUTDIR/parts. Each must end by itself with what it may
build shown, in bounded time, memory and temporary space:

  fanout_9x10     nine files, each inlining the next ten times (10^8 cubes)
  fanout_40       three files, each inlining the next forty times
  use_fanout      an inline USEd forty times, in a file that does the same
  cycle_fan       two files inlining each other ten times over
  cycle_zip       the same, zip-compressed
  cycle_gzip      the same, gzip-compressed
  doubling_20     20 levels of two USEs of the level below (2^20 cubes)
  doubling_40     40 such levels
  bombs           20 gzip inlines of 190 MB each (spaces)
  bomb_world      a gzip world of 300 MB (refused: too large unpacked)
  many_inlines    300 inlines of distinct names (256 are fetched)
  huge_image      an inline image of 30000 x 30000 pixels
  node_flood      a gzip world of 36 million empty cubes (250 KB packed,
                  several GB once read: refused when memory runs out)
  heavy_shapes    one face set of 2,500 quads doubled by DEF/USE to 2,047 uses
  points_3m       a gzip world of one PointSet of three million points
  many_textures   260 textures of 4096 x 4096 texels (120 GIF, 80 BMP, 60
                  JPEG when cjpeg is there), each a file of its own
  spellings       one 4096 x 4096 JPEG under 16 spellings of its name and a
                  13 MB inline world under 8

and those of hostile_memory.py (field values past the reader's memory
bound, one BMP under 100,000 names): empty_strings, asciitext_strings,
long_indices, vec3f_flood, image_flood, declared_fields, value_inlines,
bmp_spellings.

And, from hostile_depth.py, scenes far deeper than their text, and names
borne by very many nodes:

  depth_<node>_200000   for each grouping node (separator, group,
                  transformseparator, switch, lod, wwwanchor, and unknown, an
                  unknown node's children), a chain of 200,000 short DEFs,
                  each holding a USE of the one before, the last one USEd:
                  a scene 200,000 levels deep in a text two deep
  depth_shown_1000000   such a chain of Separators a million long
  depth_hidden_1000000  the same, never USEd (only read and released)
  depth_broken_1000000  the same, the world ending in a read error inside
                  the Switch that holds it (the reader releases the chain)
  depth_inlines_chained eight inline files of such chains of 15,000
  depth_inlines_nested  eight inline files of 999 levels of nested text
  shared_name_1000000   a million Info nodes all DEFed as X
  shared_shading_900000 900,000 Info nodes all DEFed as Shading

--small makes the bombs 20 MB each, the chains and shared names a tenth as
long (the inline chains' files 1,500), and leaves out the big worlds (for
the test suite's sanitizer build; the bounds are the same). Deterministic
output."""
import gzip
import io
import os
import sys
import zipfile

sys.dont_write_bytecode = True  # the tests run this: nothing lands in the sources
from worldfiles import HEADER, arguments, write_all  # noqa: E402
from hostile_memory import write_memory_worlds  # noqa: E402
import hostile_depth  # noqa: E402


def inlines(name, count, step=1.5):
    return "".join("Separator { Translation { translation %g 0 0 } WWWInline { name \"%s\" } }\n"
                   % (step * (i - count / 2.0), name) for i in range(count))


def zipped(name, text):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        info = zipfile.ZipInfo(name, date_time=(1996, 1, 1, 0, 0, 0))
        z.writestr(info, text)
    return out.getvalue()


def blank_world_gz(size):
    """A world of one cube followed by `size` bytes of blanks, gzip-packed;
    the blanks are compressed once and repeated."""
    chunk = b" " * (1 << 20)
    out = io.BytesIO()
    with gzip.GzipFile(fileobj=out, mode="wb", mtime=0, compresslevel=9) as g:
        g.write((HEADER + "Cube { }\n").encode())
        for _ in range(size >> 20):
            g.write(chunk)
    return out.getvalue()


def worlds(small):
    top, parts = {}, {}
    cube = HEADER + "Cube { width 0.2 height 0.2 depth 0.2 }\n"

    # Nine files, each inlining the next ten times.
    top["fanout_9x10.wrl"] = HEADER + "Separator {\n" + inlines("parts/f2.wrl", 10) + "}\n"
    for k in range(2, 10):
        parts["f%d.wrl" % k] = HEADER + "Separator { Scale { scaleFactor 0.1 0.1 0.1 }\n" + (
            inlines("f%d.wrl" % (k + 1), 10) if k < 9 else "Cube { }\n") + "}\n"

    # Forty-way fan-out, three levels.
    top["fanout_40.wrl"] = HEADER + "Separator {\n" + inlines("parts/w40_b.wrl", 40) + "}\n"
    parts["w40_b.wrl"] = HEADER + "Separator { Scale { scaleFactor 0.02 0.02 0.02 }\n" + inlines("w40_c.wrl", 40) + "}\n"
    parts["w40_c.wrl"] = HEADER + "Separator { Scale { scaleFactor 0.02 0.02 0.02 }\n" + inlines("w40_d.wrl", 40) + "}\n"
    parts["w40_d.wrl"] = cube

    # An inline node USEd forty times, in a file that does the same.
    def use_file(name):
        uses = "".join("Separator { Translation { translation %d 0 0 } USE I }\n" % i for i in range(39))
        return (HEADER + "Separator { Scale { scaleFactor 0.05 0.05 0.05 }\n"
                "DEF I WWWInline { name \"%s\" }\n" % name + uses + "}\n")
    top["use_fanout.wrl"] = use_file("parts/use_b.wrl")
    parts["use_b.wrl"] = use_file("use_c.wrl")
    parts["use_c.wrl"] = use_file("use_d.wrl")
    parts["use_d.wrl"] = cube

    # Two files inlining each other ten times: plain, zip and gzip.
    top["cycle_fan.wrl"] = HEADER + "Separator { Cube { }\n" + inlines("parts/cyc_b.wrl", 10) + "}\n"
    parts["cyc_a.wrl"] = HEADER + "Separator { Scale { scaleFactor 0.1 0.1 0.1 } Cube { }\n" + inlines("cyc_b.wrl", 10) + "}\n"
    parts["cyc_b.wrl"] = HEADER + "Separator { Scale { scaleFactor 0.1 0.1 0.1 } Sphere { }\n" + inlines("cyc_a.wrl", 10) + "}\n"
    za = HEADER + "Separator { Scale { scaleFactor 0.1 0.1 0.1 } Cube { }\n" + inlines("zb.zip", 10) + "}\n"
    zb = HEADER + "Separator { Scale { scaleFactor 0.1 0.1 0.1 } Sphere { }\n" + inlines("za.zip", 10) + "}\n"
    top["cycle_zip.zip"] = zipped("cycle.wrl", HEADER + "Separator { Cube { }\n" + inlines("parts/zb.zip", 10) + "}\n")
    parts["za.zip"] = zipped("za.wrl", za)
    parts["zb.zip"] = zipped("zb.wrl", zb)
    ga = za.replace("zb.zip", "gb.wrl.gz")
    gb = zb.replace("za.zip", "ga.wrl.gz")
    top["cycle_gzip.wrl.gz"] = gzip.compress((HEADER + "Separator { Cube { }\n" + inlines("parts/gb.wrl.gz", 10) +
                                              "}\n").encode(), mtime=0)
    parts["ga.wrl.gz"] = gzip.compress(ga.encode(), mtime=0)
    parts["gb.wrl.gz"] = gzip.compress(gb.encode(), mtime=0)

    # Exponential DEF/USE.
    for n in (20, 40):
        text = HEADER + "Separator {\nDEF A0 Separator { Cube { width 0.01 height 0.01 depth 0.01 } }\n"
        for k in range(1, n + 1):
            text += "DEF A%d Separator { Translation { translation 0.001 0 0 } USE A%d USE A%d }\n" % (k, k - 1, k - 1)
        top["doubling_%d.wrl" % n] = text + "}\n"

    # Gzip bombs: twenty inlines of the same blanks, and a world of them.
    bomb = blank_world_gz((20 if small else 190) << 20)
    top["bombs.wrl"] = HEADER + "Separator {\n" + "".join(
        "WWWInline { name \"parts/bomb_%02d.wrl.gz\" }\n" % i for i in range(20)) + "Sphere { }\n}\n"
    for i in range(20):
        parts["bomb_%02d.wrl.gz" % i] = bomb
    if not small:
        top["bomb_world.wrl.gz"] = blank_world_gz(300 << 20)
        out = io.BytesIO()
        with gzip.GzipFile(fileobj=out, mode="wb", mtime=0) as g:
            g.write((HEADER + "Separator {\n").encode())
            line = b"Cube{}" * 100000 + b"\n"
            for _ in range(360):
                g.write(line)
            g.write(b"}\n")
        top["node_flood.wrl.gz"] = out.getvalue()

    if not small:
        top.update(big_worlds(parts))

    # More inline names than a world may fetch.
    top["many_inlines.wrl"] = HEADER + "Separator {\n" + "".join(
        "WWWInline { name \"parts/missing_%03d.wrl\" }\n" % i for i in range(300)) + "Cube { }\n}\n"

    # An image written in the world, far too large to decode.
    top["huge_image.wrl"] = HEADER + "Separator { Texture2 { image 30000 30000 3 0xFF0000 } Cube { } }\n"
    return top, parts


def doubled_face_set(n, levels):
    """A face set of n x n quads, DEF'd and doubled by DEF/USE `levels` times."""
    pts = ",".join("%d %d 0" % (i, j) for j in range(n + 1) for i in range(n + 1))
    idx = ",".join("%d,%d,%d,%d,-1" % (j * (n + 1) + i, j * (n + 1) + i + 1, (j + 1) * (n + 1) + i + 1,
                                       (j + 1) * (n + 1) + i) for j in range(n) for i in range(n))
    text = HEADER + "Separator {\nDEF A0 Separator { Coordinate3 { point [%s] } IndexedFaceSet { coordIndex [%s] } }\n" % (
        pts, idx)
    for k in range(1, levels + 1):
        text += "DEF A%d Separator { Translation { translation 0.01 0 0 } USE A%d USE A%d }\n" % (k, k - 1, k - 1)
    return text + "}\n"


def gif_4096(k):
    """A GIF of 4096 x 4096 pixels whose picture data stops after its first
    pixel (the rest stays the background): a few dozen bytes that decode
    to 16 million texels. k picks the colours, so every file differs."""
    side = (4096).to_bytes(2, "little")
    table = bytes([k & 255, (k >> 8) & 255, 7, 255, 255, 255])
    # Minimum code size 2: clear code 4, end code 5; codes of 3 bits.
    data = bytes([2, 2, 0x4C, 0x01, 0])  # clear, index 0, end
    return b"GIF87a" + side + side + bytes([0x80, 0, 0]) + table + b"," + bytes(4) + side + side + b"\0" + data + b";"


def bmp_4096(k):
    """A 1-bit BMP of 4096 x 4096 pixels (2 MB); k picks the colours."""
    import struct
    row = 4096 // 8
    pixels = bytes(row * 4096)
    header = struct.pack("<IiiHHIIiiII", 40, 4096, 4096, 1, 1, 0, len(pixels), 2835, 2835, 2, 2)
    table = bytes([k & 255, (k >> 8) & 255, 9, 0, 255, 255, 255, 0])
    offset = 14 + len(header) + len(table)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + header + table + pixels


def jpegs_4096(count):
    """count JPEGs of 4096 x 4096 pixels through cjpeg (none without it)."""
    import shutil
    import subprocess
    if not shutil.which("cjpeg"):
        return []
    out = []
    for k in range(count):
        ppm = b"P6 4096 4096 255\n" + bytes([k & 255, 64, 128]) * (4096 * 4096)
        out.append(subprocess.run(["cjpeg", "-quality", "50"], input=ppm, stdout=subprocess.PIPE, check=True).stdout)
    return out


def big_worlds(parts):
    top = {}
    top["heavy_shapes.wrl"] = doubled_face_set(50, 10)
    points = ",".join("%d %d %d" % (i % 1000, (i // 1000) % 1000, i // 1000000) for i in range(3000000))
    top["points_3m.wrl.gz"] = gzip.compress((HEADER + "Separator { Coordinate3 { point [%s] } PointSet { } }\n"
                                             % points).encode(), mtime=0)
    names = []
    for k in range(120):
        parts["tex_%03d.gif" % k] = gif_4096(k)
        names.append("parts/tex_%03d.gif" % k)
    for k in range(80):
        parts["tex_%03d.bmp" % k] = bmp_4096(k)
        names.append("parts/tex_%03d.bmp" % k)
    jpegs = jpegs_4096(60)
    for k, data in enumerate(jpegs):
        parts["tex_%03d.jpg" % k] = data
        names.append("parts/tex_%03d.jpg" % k)
    top["many_textures.wrl"] = HEADER + "Separator {\n" + "".join(
        "Separator { Translation { translation %d 0 0 } Texture2 { filename \"%s\" } Cube { } }\n" % (i, n)
        for i, n in enumerate(names)) + "}\n"
    # One file under many names: ./, sub/../, doubled slashes.
    if jpegs:
        parts["big.jpg"] = jpegs[0]
        spell = ["parts/big.jpg", "./parts/big.jpg", "parts/./big.jpg", "parts/sub/../big.jpg", "parts//big.jpg",
                 "./parts/./big.jpg", "parts/sub/../sub/../big.jpg", ".//parts/big.jpg"]
        spell += ["./" + n for n in spell]
        textures = "".join("Separator { Translation { translation %d 0 0 } Texture2 { filename \"%s\" } Cube { } }\n"
                           % (i, n) for i, n in enumerate(spell))
    else:
        textures = ""
    cubes = "".join("Separator { Translation { translation %d %d 0 } Cube { } }\n" % (i % 300, i // 300)
                    for i in range(250000))
    parts["thirteen.wrl"] = HEADER + "Separator { Scale { scaleFactor 0.01 0.01 0.01 }\n" + cubes + "}\n"
    inl = ["parts/thirteen.wrl", "./parts/thirteen.wrl", "parts/./thirteen.wrl", "parts/sub/../thirteen.wrl",
           "parts//thirteen.wrl", "./parts/./thirteen.wrl", "parts/sub/../sub/../thirteen.wrl", ".//parts/thirteen.wrl"]
    top["spellings.wrl"] = HEADER + "Separator {\n" + textures + "".join(
        "WWWInline { name \"%s\" }\n" % n for n in inl) + "}\n"
    return top


def main():
    outdir, small = arguments()
    top, parts = worlds(small)
    # Each further set of worlds adds its own to top and parts here.
    write_all(outdir, top)
    write_all(os.path.join(outdir, "parts"), parts)
    # The spellings of names go through parts/sub/.., which must exist.
    os.makedirs(os.path.join(outdir, "parts", "sub"), exist_ok=True)
    write_memory_worlds(outdir, small)
    hostile_depth.write_worlds(outdir, small)


if __name__ == "__main__":
    main()
