#!/usr/bin/env python3
"""Makes the compressed worlds that palix is tested with, broken and sound,
into the folder given: python3 make_archive_worlds.py OUT [--large] [--seeds DIR]

Each world is a cube seen head-on through an orthographic camera, in a
colour of its own, so that a snapshot tells which world (or which member of
an archive) was shown. --large adds the archives that take a while to
make: one of many entries (100,000 entries, which only zip64 can count),
one of 65,535 (the most a plain zip holds), and one that unpacks to 300 MB. --seeds also writes every archive as a seed of the archive fuzz
target (one selector byte in front: 0 zip, 1 gzip).

Deflate data comes from zlib; the gzip and zip records and the broken
deflate streams are built by the helpers of tests/data/media/make_archives.py.
"""
import io
import os
import random
import struct
import sys
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "data", "media"))
sys.dont_write_bytecode = True  # the tests run this: nothing lands in the sources
from make_archives import BitWriter, Member, deflate_raw, fixed_lit, gzip_member, zip_archive  # noqa: E402

RED, GREEN, BLUE = (1, 0, 0), (0, 1, 0), (0, 0, 1)
CAMERA = b"  OrthographicCamera { position 0 0 5 height 4 }\n"


def cube(rgb, x=0, size=2):
    return (b"  Separator {\n    Translation { translation %d 0 0 }\n"
            b"    Material { diffuseColor 0 0 0 emissiveColor %d %d %d }\n"
            b"    Cube { width %d height %d depth %d }\n  }\n") % ((x,) + rgb + (size, size, size))


def world(rgb):
    return b"#VRML V1.0 ascii\nSeparator {\n" + CAMERA + cube(rgb) + b"}\n"


# A world in two halves: only both together read (the first leaves its
# Separator open), a red cube on the left and a green one on the right.
TWO_HEAD = b"#VRML V1.0 ascii\nSeparator {\n" + CAMERA + cube(RED, -1, 1)
TWO_TAIL = cube(GREEN, 1, 1) + b"}\n"
# A world long enough that its deflate data spans many blocks of codes.
LONG = (b"#VRML V1.0 ascii\nSeparator {\n" + CAMERA + cube(BLUE) +
        b"".join(b"  Info { string \"filler %d\" }\n" % i for i in range(2000)) + b"}\n")


def gzip_method(data, method):
    g = bytearray(gzip_member(data))
    g[2] = method
    return bytes(g)


def deflate_bits(build):
    w = BitWriter()
    build(w)
    return w.data()


def farback(w):
    # A fixed block whose first code copies from distance 1 before any output.
    w.bits(1, 1)
    w.bits(1, 2)
    fixed_lit(w, 257)
    w.huff(0, 5)
    fixed_lit(w, 256)


def type3(w):
    w.bits(1, 1)
    w.bits(3, 2)


def oversubscribed(w):
    # A dynamic block whose code-length code gives all 19 codes one bit.
    w.bits(1, 1)
    w.bits(2, 2)
    w.bits(0, 5)
    w.bits(0, 5)
    w.bits(15, 4)
    for _ in range(19):
        w.bits(1, 3)


def stored(data, final=True, length=None):
    n = len(data) if length is None else length
    return bytes([1 if final else 0]) + struct.pack("<HH", n, ~n & 0xFFFF) + data


def patch(data, offset, fmt, value):
    b = bytearray(data)
    struct.pack_into(fmt, b, offset, value)
    return bytes(b)


def central_offset(z):
    return z.index(b"PK\x01\x02")


def end_offset(z):
    return z.rindex(b"PK\x05\x06")


def zip_lying_size(data):
    z = zip_archive([Member(b"w.wrl", data)])
    half = len(deflate_raw(data)) // 2
    z = patch(z, 18, "<I", half)                       # local header
    return patch(z, central_offset(z) + 20, "<I", half)  # directory entry


def python_zip(members, prefix=b"", zip64=False):
    """An archive as Python's zipfile writes it; with a prefix, the offsets
    count from the start of the file, as zipfile's append mode makes them."""
    buf = io.BytesIO(prefix)
    buf.seek(len(prefix))
    with zipfile.ZipFile(buf, "a" if prefix else "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in members:
            if zip64:
                with z.open(name, "w", force_zip64=True) as f:
                    f.write(data)
            else:
                z.writestr(zipfile.ZipInfo(name, date_time=(1996, 1, 1, 0, 0, 0)), data, zipfile.ZIP_DEFLATED)
    return buf.getvalue()


def many_entries(count):
    """count tiny stored members and, last, the green world."""
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_STORED) as z:
        for i in range(count - 1):
            z.writestr(zipfile.ZipInfo("f%d.txt" % i, date_time=(1996, 1, 1, 0, 0, 0)), b"x")
        z.writestr(zipfile.ZipInfo("w.wrl", date_time=(1996, 1, 1, 0, 0, 0)), world(GREEN))
    return buf.getvalue()


def bomb():
    # 300 MB of zeros in one member: more than a world may unpack to.
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    chunk = b"\0" * (1 << 20)
    body = b"".join(c.compress(chunk) for _ in range(300)) + c.flush()
    m = Member(b"bomb.wrl", b"", body=body)
    crc = 0
    for _ in range(300):
        crc = zlib.crc32(chunk, crc)
    m.crc = crc
    data = zip_archive([m])
    # The sizes the member claims: its real ones.
    return patch(patch(data, 22, "<I", 300 << 20), central_offset(data) + 24, "<I", 300 << 20)


def symlink(name, target):
    # A Unix symbolic link: host 3, mode 0120777 in the external attributes.
    return Member(name, target, method=0, host=3, external=0o120777 << 16)


def gzip_worlds():
    red, green, blue = world(RED), world(GREEN), world(BLUE)
    whole = gzip_member(LONG)
    return {
        # Refused: the header, the method, the deflate data.
        "gz_header_short.wrl.gz": gzip_member(red)[:6],
        "gz_reserved.wrl.gz": gzip_member(red, flags=0x20),
        "gz_method7.wrl.gz": gzip_method(red, 7),
        "gz_farback.wrl.gz": gzip_member(red, body=deflate_bits(farback)),
        "gz_type3.wrl.gz": gzip_member(red, body=deflate_bits(type3)),
        "gz_stored_check.wrl.gz": gzip_member(red, body=b"\x01" + struct.pack("<HH", 5, 0x1234) + b"hello"),
        "gz_stored_long.wrl.gz": gzip_member(red, body=stored(red, length=60000)),
        "gz_bad_tree.wrl.gz": gzip_member(red, body=deflate_bits(oversubscribed)),
        "gz_no_final.wrl.gz": gzip_member(red, body=stored(red, final=False))[:-8],
        "gz_cut.wrl.gz": whole[: len(whole) // 2],
        "gz_second_bad.wrl.gz": gzip_member(TWO_HEAD) + gzip_member(TWO_TAIL, flags=0x20),
        # Decoded whole, only the trailer does not match: shown, and said.
        "gz_no_trailer.wrl.gz": gzip_member(blue)[:-8],
        "gz_bad_crc.wrl.gz": gzip_member(blue, crc=zlib.crc32(blue) ^ 1),
        "gz_bad_isize.wrl.gz": gzip_member(blue, size=len(blue) + 1),
        # Sound.
        "gz_multi.wrl.gz": gzip_member(TWO_HEAD) + gzip_member(TWO_TAIL),
        "gz_ftext.wrl.gz": gzip_member(green.replace(b"\n", b"\r\n", 3), flags=0x01),
        "gz_padded.wrl.gz": gzip_member(green) + b"\0" * 512,
    }


def zip_worlds(large):
    red, green, blue = world(RED), world(GREEN), world(BLUE)
    rnd = random.Random(24)
    noise = bytes(rnd.randrange(256) for _ in range(400))
    one = zip_archive([Member(b"w.wrl", red)])
    worlds = {
        # Refused.
        "zip_crypto.zip": zip_archive([Member(b"w.wrl", red, flags=1, body=noise[:12] + deflate_raw(red))]),
        "zip_encrypted_flag.zip": zip_archive([Member(b"w.wrl", red, flags=1)]),
        "zip_lying_offset.zip": patch(one, central_offset(one) + 42, "<I", 5),
        "zip_lying_size.zip": zip_lying_size(red),
        "zip_lying_count.zip": patch(patch(one, end_offset(one) + 8, "<H", 3), end_offset(one) + 10, "<H", 3),
        "zip_bad_end.zip": patch(one, end_offset(one) + 16, "<I", 0x7FFFFFF0),
        "zip_shrink_noise.zip": zip_archive([Member(b"shrunk.wrl", red, method=1, body=noise)]),
        "zip_reduce_noise.zip": zip_archive([Member(b"reduced.wrl", red, method=3, body=noise)]),
        "zip_implode_noise.zip": zip_archive([Member(b"imploded.wrl", red, method=6, body=noise)]),
        "zip_method9.zip": zip_archive([Member(b"w.wrl", red, method=9)]),
        "zip_bzip2.zip": zip_archive([Member(b"w.wrl", red, method=12)]),
        "zip_version.zip": zip_archive([Member(b"w.wrl", red, version=63)]),
        "zip_empty.zip": zip_archive([]),
        "zip_folders.zip": zip_archive([Member(b"d/", b"", method=0), Member(b"d/e/", b"", method=0)]),
        "zip_multidisk.zip": zip_archive([Member(b"w.wrl", red)], disk=1),
        "zip64_member.zip": python_zip([("w.wrl", red)], zip64=True),
        # Sound: bytes in front, a member that cannot be read beside one that
        # can, names that lead nowhere, a folder after the world.
        "zip_prefix.zip": b"MZ" + noise + zip_archive([Member(b"w.wrl", blue)]),
        "zip_prefix_absolute.zip": python_zip([("w.wrl", blue)], prefix=b"MZ" + noise),
        "zip_after_encrypted.zip": zip_archive([Member(b"e.wrl", red, flags=1), Member(b"w.wrl", green)]),
        "zip_hostile_names.zip": zip_archive([
            Member(b"../../evil.wrl", red), Member(b"/tmp/palix_evil.wrl", red),
            Member(b"C:\\evil.wrl", red), Member(b"a\x00b.wrl", red),
            symlink(b"link.wrl", b"../../../../etc/passwd"), Member(b"../../../w.wrl", green)]),
        "zip_folder_last.zip": zip_archive([Member(b"w.wrl", green), Member(b"textures/", b"", method=0)]),
    }
    if large:
        worlds["zip_bomb.zip"] = bomb()
        worlds["zip64_entries.zip"] = many_entries(100000)
        worlds["zip_most_entries.zip"] = many_entries(65535)
    return worlds


def case_worlds():
    # Two inline worlds whose names differ only in case, side by side.
    return {
        "case/world.wrl": b"#VRML V1.0 ascii\nSeparator {\n" + CAMERA +
                          b"  Separator { Translation { translation -1 0 0 } WWWInline { name \"a.wrl\" } }\n"
                          b"  Separator { Translation { translation 1 0 0 } WWWInline { name \"A.wrl\" } }\n}\n",
        "case/a.wrl": b"#VRML V1.0 ascii\nSeparator {\n" + cube(RED, 0, 1) + b"}\n",
        "case/A.wrl": b"#VRML V1.0 ascii\nSeparator {\n" + cube(GREEN, 0, 1) + b"}\n",
    }


def main():
    args = sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    out = args[0]
    large = "--large" in args
    seeds = args[args.index("--seeds") + 1] if "--seeds" in args else None
    files = {}
    files.update(gzip_worlds())
    files.update(zip_worlds(large))
    files.update(case_worlds())
    for name, data in files.items():
        path = os.path.join(out, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        # Seeds stay small: the bomb and the archives of many entries are
        # left to the tests.
        if seeds and name.endswith((".gz", ".zip")) and len(data) < 65536:
            os.makedirs(seeds, exist_ok=True)
            with open(os.path.join(seeds, "world_" + name.replace("/", "_")), "wb") as f:
                f.write(bytes([1 if name.endswith(".gz") else 0]) + data)


if __name__ == "__main__":
    main()
