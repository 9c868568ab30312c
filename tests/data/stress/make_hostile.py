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

--small makes the bombs 20 MB each and leaves out the big worlds (for the
test suite's sanitizer build; the bounds are the same). Deterministic
output."""
import gzip
import io
import os
import sys
import zipfile

HEADER = "#VRML V1.0 ascii\n"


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

    # More inline names than a world may fetch.
    top["many_inlines.wrl"] = HEADER + "Separator {\n" + "".join(
        "WWWInline { name \"parts/missing_%03d.wrl\" }\n" % i for i in range(300)) + "Cube { }\n}\n"

    # An image written in the world, far too large to decode.
    top["huge_image.wrl"] = HEADER + "Separator { Texture2 { image 30000 30000 3 0xFF0000 } Cube { } }\n"
    return top, parts


def write(path, data):
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    small = "--small" in sys.argv
    outdir = args[0]
    os.makedirs(os.path.join(outdir, "parts"), exist_ok=True)
    top, parts = worlds(small)
    for name, data in sorted(top.items()):
        write(os.path.join(outdir, name), data)
    for name, data in sorted(parts.items()):
        write(os.path.join(outdir, "parts", name), data)


if __name__ == "__main__":
    main()
