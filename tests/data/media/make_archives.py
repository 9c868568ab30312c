#!/usr/bin/env python3
"""Builds the gzip, zip and raw-method fixtures of the media tests.

Run from this folder: python3 make_archives.py. Deflate data comes from
zlib; shrink, reduce and implode streams are built by the small encoders
below, written from PKWARE's description of those methods.
"""
import struct
import zlib

CONTENT = b"#VRML V1.0 ascii\n" + b"".join(b"Separator { Cube { width %d } }\n" % i for i in range(200))


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


def deflate_raw(data, level=6, strategy=zlib.Z_DEFAULT_STRATEGY):
    c = zlib.compressobj(level, zlib.DEFLATED, -15, 9, strategy)
    return c.compress(data) + c.flush()


class BitWriter:
    """Bits least significant first, as deflate, shrink, reduce and implode send them."""

    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def bits(self, value, count):
        self.acc |= (value & ((1 << count) - 1)) << self.n
        self.n += count
        while self.n >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.n -= 8

    def huff(self, code, length):
        # Prefix codes go most significant bit first.
        for i in range(length - 1, -1, -1):
            self.bits((code >> i) & 1, 1)

    def data(self):
        return bytes(self.out) + (bytes([self.acc]) if self.n else b"")


# ---- gzip -------------------------------------------------------------------

def gzip_member(data, flags=0, name=b"", extra=b"", comment=b"", crc=None, size=None, body=None):
    h = bytearray(b"\x1f\x8b\x08" + bytes([flags]) + struct.pack("<I", 0) + b"\x00\x03")
    if flags & 0x04:
        h += struct.pack("<H", len(extra)) + extra
    if flags & 0x08:
        h += name + b"\x00"
    if flags & 0x10:
        h += comment + b"\x00"
    if flags & 0x02:
        h += struct.pack("<H", zlib.crc32(bytes(h)) & 0xFFFF)
    if body is None:
        body = deflate_raw(data)
    crc = zlib.crc32(data) if crc is None else crc
    size = len(data) if size is None else size
    return bytes(h) + body + struct.pack("<II", crc & 0xFFFFFFFF, size & 0xFFFFFFFF)


def make_gzip():
    write("content.wrl", CONTENT)
    write("content4.wrl", CONTENT * 4)
    write("big.gz", gzip_member(bytes((i * 7 + (i >> 9)) & 0xFF for i in range(100000))))
    write("plain.wrl.gz", gzip_member(CONTENT))
    write("name.wrl.gz", gzip_member(CONTENT, flags=0x08, name=b"dir\\inner.wrl"))
    write("extra.wrl.gz", gzip_member(CONTENT, flags=0x04, extra=bytes(range(200))))
    write("comment.wrl.gz", gzip_member(CONTENT, flags=0x10, comment=b"a comment"))
    write("hcrc.wrl.gz", gzip_member(CONTENT, flags=0x02 | 0x08 | 0x10, name=b"x.wrl", comment=b"c"))
    write("text.wrl.gz", gzip_member(b"line one\nline two\r\nthree\rfour\n", flags=0x01))
    write("reserved.wrl.gz", gzip_member(CONTENT, flags=0x20))
    write("badcrc.wrl.gz", gzip_member(CONTENT, crc=zlib.crc32(CONTENT) ^ 1))
    write("badsize.wrl.gz", gzip_member(CONTENT, size=len(CONTENT) + 1))
    body = deflate_raw(CONTENT)
    write("truncated.wrl.gz", gzip_member(CONTENT)[: 10 + len(body) // 2])
    write("longname.wrl.gz", gzip_member(CONTENT, flags=0x08, name=b"n" * 400))
    write("dotdot.wrl.gz", gzip_member(CONTENT, flags=0x08, name=b"../.."))
    # The same data twice over, so the member names the second copy too.
    write("sniff_both.gz", gzip_member(CONTENT) + zip_archive([Member(b"a.wrl", CONTENT)]))
    # Two members one after the other (as `cat a.gz b.gz` makes), each with
    # its own header, and the second with a stored name and FTEXT.
    half = len(CONTENT) // 2
    write("multi.wrl.gz", gzip_member(CONTENT[:half]) + gzip_member(CONTENT[half:], flags=0x09, name=b"b.wrl"))


# ---- raw deflate streams ------------------------------------------------------

def fixed_lit(w, sym):
    if sym < 144:
        w.huff(0x30 + sym, 8)
    elif sym < 256:
        w.huff(0x190 + sym - 144, 9)
    elif sym < 280:
        w.huff(sym - 256, 7)
    else:
        w.huff(0xC0 + sym - 280, 8)


def make_deflate():
    write("stored.deflate", deflate_raw(CONTENT, level=0))
    write("fixed.deflate", deflate_raw(CONTENT, strategy=zlib.Z_FIXED))
    write("dynamic.deflate", deflate_raw(CONTENT * 4, level=9))
    big = bytes((i * 7 + (i >> 9)) & 0xFF for i in range(100000))
    write("big.deflate", deflate_raw(big))
    write("big.bin", big)
    # Stored block with NLEN not the complement of LEN.
    write("badnlen.deflate", b"\x01" + struct.pack("<HH", 5, 0x1234) + b"hello")
    # Block type 3.
    w = BitWriter()
    w.bits(1, 1)
    w.bits(3, 2)
    write("type3.deflate", w.data())
    # Fixed block whose first code copies from distance 1 with no output yet.
    w = BitWriter()
    w.bits(1, 1)
    w.bits(1, 2)
    fixed_lit(w, 257)  # length 3
    w.huff(0, 5)       # distance 1
    fixed_lit(w, 256)
    write("farback.deflate", w.data())
    # Dynamic block with HLIT 29 (286 codes) and one with HLIT 31 (288).
    for hlit, name in ((29, "hlit29.deflate"), (31, "hlit31.deflate")):
        write(name, dynamic_block(b"abcabcabcabc", 257 + hlit))
    # Dynamic block with lengths only for the end code and no distance code,
    # then a length code: the distance lookup has no table.
    write("nodist.deflate", dynamic_no_distance())


def canonical(lengths):
    codes = [0] * len(lengths)
    code = 0
    for length in range(1, 16):
        for s, l in enumerate(lengths):
            if l == length:
                codes[s] = code
                code += 1
        code <<= 1
    return codes


def send_dynamic_header(w, lit_lengths, dist_lengths):
    nlit, ndist = len(lit_lengths), len(dist_lengths)
    all_lengths = lit_lengths + dist_lengths
    # Code-length code: every symbol 0..18 with 5 bits (32 codes would be
    # over-full; 19 of 5 bits is a valid incomplete... so use 4 bits for 16).
    cl = [5] * 19
    for s in range(3):
        cl[s] = 4  # makes the set complete: 3*2^-4 + 16*2^-5 = 0.6875... see below
    # A simple complete choice: symbols 0..15 at 4 bits, 16..18 unused.
    cl = [4] * 16 + [0, 0, 0]
    order = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15]
    w.bits(nlit - 257, 5)
    w.bits(ndist - 1, 5)
    w.bits(19 - 4, 4)
    for s in order:
        w.bits(cl[s], 3)
    clc = canonical(cl)
    for l in all_lengths:
        w.huff(clc[l], cl[l])


def dynamic_block(data, nlit):
    # Literals of the data at 8 bits, the rest short; one distance code.
    lit = [0] * nlit
    used = sorted(set(data)) + [256]
    # 2^k codes of equal length make a complete code.
    k = 1
    while (1 << k) < len(used):
        k += 1
    for s in used:
        lit[s] = k
    pad = [s for s in range(nlit) if lit[s] == 0]
    # fill the rest of the space with longer codes so lengths reach past 256
    need = (1 << k) - len(used)
    for s in pad[::-1][:need]:
        lit[s] = k
    dist = [1, 1]
    w = BitWriter()
    w.bits(1, 1)
    w.bits(2, 2)
    send_dynamic_header(w, lit, dist)
    codes = canonical(lit)
    for b in data:
        w.huff(codes[b], lit[b])
    w.huff(codes[256], lit[256])
    return w.data()


def dynamic_no_distance():
    lit = [0] * 258
    lit[256] = 1
    lit[257] = 1
    w = BitWriter()
    w.bits(1, 1)
    w.bits(2, 2)
    send_dynamic_header(w, lit, [0])
    codes = canonical(lit)
    w.huff(codes[257], 1)
    w.huff(0, 1)
    w.huff(codes[256], 1)
    return w.data()


# ---- shrink, reduce, implode --------------------------------------------------

def shrink(data, clear_after=None):
    """LZW as method 1 sends it: 9-bit codes growing to 13, control code 256."""
    w = BitWriter()
    table = {}        # (prefix code, byte) -> code
    entries = {}      # code -> (prefix code, byte)
    free = list(range(257, 8192))
    bits = 9
    prev = None
    emitted = 0

    def emit(code):
        nonlocal bits, prev, emitted
        w.bits(code, bits)
        # The decoder defines (previous code, first byte of this string)
        # after it reads a code; the encoder mirrors it at the same point,
        # and grows the code size once a defined code needs more bits.
        if prev is not None and free:
            c = free.pop(0)
            entries[c] = (prev, first_byte(code))
            table[entries[c]] = c
            if c >= (1 << bits) - 1 and bits < 13:
                w.bits(256, bits)
                w.bits(1, bits)
                bits += 1
        prev = code
        emitted += 1

    def first_byte(code):
        while code >= 257:
            code = entries[code][0]
        return code

    i = 0
    while i < len(data):
        code = data[i]
        j = i + 1
        while j < len(data) and (code, data[j]) in table:
            code = table[(code, data[j])]
            j += 1
        # Entries the decoder will only know after this code are not used.
        emit(code)
        i = j
        if clear_after is not None and emitted == clear_after:
            w.bits(256, bits)
            w.bits(2, bits)
            prefixes = {p for (p, _) in entries.values()}
            for c in list(entries):
                if c not in prefixes:
                    del table[entries[c]]
                    del entries[c]
                    free.append(c)
            free.sort()
    return w.data()


def reduce_stream(data, factor, copies=()):
    """Method factor + 1 with every follower set empty: bytes go as 8-bit
    literals, 144 is escaped, and `copies` (position, length, distance) are
    inserted as escape sequences."""
    w = BitWriter()
    for _ in range(256):
        w.bits(0, 6)
    mask = [0, 0x7F, 0x3F, 0x1F, 0x0F][factor]
    out = bytearray()
    i = 0
    copies = dict((p, (l, d)) for p, l, d in copies)
    while i < len(data):
        if i in copies:
            length, distance = copies[i]
            l = length - 3
            d = distance - 1
            v = ((d >> 8) << (8 - factor)) | min(l, mask)
            out += bytes([144, v])
            if min(l, mask) == mask:
                out.append(l - mask)
            out.append(d & 0xFF)
            i += length
            continue
        b = data[i]
        out += bytes([144, 0]) if b == 144 else bytes([b])
        i += 1
    for b in out:
        w.bits(b, 8)
    return w.data()


def reduce_with_followers(data):
    """Method 2 where byte 'a' has the follower set 'bc'."""
    w = BitWriter()
    sets = {ord("a"): b"bc"}
    for x in range(255, -1, -1):
        s = sets.get(x, b"")
        w.bits(len(s), 6)
        for b in s:
            w.bits(b, 8)
    last = 0
    for b in data:
        s = sets.get(last, b"")
        if s:
            if b in s:
                w.bits(0, 1)
                w.bits(s.index(b), 1)
            else:
                w.bits(1, 1)
                w.bits(b, 8)
        else:
            w.bits(b, 8)
        last = b
    return w.data()


def sf_send(w, s, bits):
    # Shannon-Fano codes of equal length k: the code of symbol s is
    # 2^k - 1 - s, sent bit-reversed (least significant bit first).
    code = (1 << bits) - 1 - s
    rev = 0
    for b in range(bits):
        rev |= ((code >> b) & 1) << (bits - 1 - b)
    w.bits(rev, bits)


def implode(data, eight_k, matches=(), literal_tree=False):
    """Method 6: length and distance trees of 64 codes of 6 bits each (a
    complete code); literals as 8 plain bits, or with a literal tree of 256
    codes of 8 bits, which also makes the shortest match 3."""
    w = BitWriter()
    if literal_tree:
        tree = bytes([(15 << 4) | 7] * 16)
        w.out += bytes([len(tree) - 1]) + tree
    for _ in range(2):
        # one byte: 64 codes of length 6 -> (repeat 16 - 1) << 4 | (6 - 1), four times
        tree = bytes([(15 << 4) | 5] * 4)
        w.out += bytes([len(tree) - 1]) + tree
    low = 7 if eight_k else 6
    min_match = 3 if literal_tree else 2

    def sf(s):
        sf_send(w, s, 6)
    matches = dict((p, (l, d)) for p, l, d in matches)
    i = 0
    while i < len(data):
        if i in matches:
            length, distance = matches[i]
            w.bits(0, 1)
            d = distance - 1
            w.bits(d & ((1 << low) - 1), low)
            sf(d >> low)
            l = length - min_match
            if l >= 63:
                sf(63)
                w.bits(l - 63, 8)
            else:
                sf(l)
            i += length
            continue
        w.bits(1, 1)
        if literal_tree:
            sf_send(w, data[i], 8)
        else:
            w.bits(data[i], 8)
        i += 1
    return w.data()


def implode_bad_tree():
    w = BitWriter()
    tree = bytes([(15 << 4) | 5] * 3 + [(14 << 4) | 5])  # 63 lengths
    w.out += bytes([len(tree) - 1]) + tree
    return w.data()


def make_methods():
    data = b"abracadabra abracadabra abracadabra " * 20 + bytes(range(256)) + b"\x90\x90x"
    write("methods.bin", data)
    write("shrink.bin", shrink(data))
    write("shrink_clear.bin", shrink(data, clear_after=40))
    big = bytes((i * 31 + (i >> 7)) & 0xFF for i in range(30000))
    write("shrink_big.bin", big)
    write("shrink_big.shrunk", shrink(big))
    for f in range(1, 5):
        write("reduce%d.bin" % f, reduce_stream(data, f, [(40, 36, 36), (300, 200, 36)]))
    write("reduce_back.bin", reduce_stream(b"xyz" + b"\x00" * 5 + b"q", 1, [(3, 5, 100)]))
    write("reduce_follow.bin", reduce_with_followers(b"abacabx"))
    bad = BitWriter()
    bad.bits(33, 6)
    write("reduce_badset.bin", bad.data())
    write("implode4k.bin", implode(data, False, [(40, 36, 36), (300, 100, 36), (500, 70, 408)]))
    write("implode8k.bin", implode(data, True, [(40, 36, 36), (300, 100, 36)]))
    write("implode_lit.bin", implode(data, True, [(40, 36, 36), (300, 100, 36), (500, 70, 408)], literal_tree=True))
    write("implode_back.bin", implode(b"ab\x00\x00\x00\x00c", False, [(2, 4, 50)]))
    write("implode_badtree.bin", implode_bad_tree())


# ---- zip ----------------------------------------------------------------------

class Member:
    def __init__(self, name, data, method=8, body=None, flags=0, crc=None, internal=0,
                 descriptor=False, version=20, host=0, external=0):
        self.name, self.data, self.method, self.flags = name, data, method, flags
        self.internal, self.descriptor, self.version, self.host = internal, descriptor, version, host
        self.external = external
        if body is None:
            body = deflate_raw(data) if method == 8 else data
        self.body = body
        self.crc = zlib.crc32(data) if crc is None else crc


def zip_archive(members, prefix=b"", disk=0, comment=b"", end_offset_zero=False):
    out = bytearray(prefix)
    central = bytearray()
    dostime = (12 << 11) | (30 << 5)
    dosdate = ((2020 - 1980) << 9) | (6 << 5) | 15
    for m in members:
        offset = len(out) - len(prefix)
        flags = m.flags | (0x08 if m.descriptor else 0)
        crc, csize, usize = m.crc, len(m.body), len(m.data)
        lcrc, lcs, lus = (0, 0, 0) if m.descriptor else (crc, csize, usize)
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, m.version, flags, m.method, dostime, dosdate,
                           lcrc, lcs, lus, len(m.name), 0) + m.name + m.body
        if m.descriptor:
            out += struct.pack("<IIII", 0x08074B50, crc, csize, usize)
        central += struct.pack("<IBBBBHHHHIIIHHHHHII", 0x02014B50, 20, m.host, m.version, 0, flags,
                               m.method, dostime, dosdate, crc, csize, usize, len(m.name), 0, 0, 0,
                               m.internal, m.external, offset) + m.name
    cd_offset = len(out) - len(prefix)
    out += central
    out += struct.pack("<IHHHHIIH", 0x06054B50, disk, disk, len(members), len(members), len(central),
                       0 if end_offset_zero else cd_offset, len(comment)) + comment
    return bytes(out)


def make_zip():
    first = b"#VRML V1.0 ascii\nCube {}\n"
    second = CONTENT
    write("two.zip", zip_archive([Member(b"first.wrl", first), Member(b"second.wrl", second)]))
    write("stored.zip", zip_archive([Member(b"s.wrl", second, method=0)]))
    write("descriptor.zip", zip_archive([Member(b"d.wrl", second, descriptor=True)]))
    write("prepended.zip", b"P" * 100 + zip_archive([Member(b"p.wrl", second)]))
    write("encrypted.zip", zip_archive([Member(b"e.wrl", second, flags=1)]))
    write("method9.zip", zip_archive([Member(b"m.wrl", second, method=9)]))
    write("mixed.zip", zip_archive([Member(b"good.wrl", second), Member(b"e.wrl", first, flags=1),
                                    Member(b"m.wrl", first, method=9)]))
    write("badcrc.zip", zip_archive([Member(b"c.wrl", second, crc=zlib.crc32(second) ^ 0x10)]))
    write("multidisk.zip", zip_archive([Member(b"a.wrl", second)], disk=1))
    write("text.zip", zip_archive([Member(b"t.wrl", b"one\ntwo\n", internal=1)]))
    write("comment.zip", zip_archive([Member(b"a.wrl", first)], comment=b"C" * 65535))
    write("empty.zip", zip_archive([]))
    data = open("methods.bin", "rb").read()
    write("methods.zip", zip_archive([
        Member(b"shrunk.wrl", data, method=1, body=open("shrink.bin", "rb").read()),
        Member(b"reduced.wrl", data, method=3, body=open("reduce2.bin", "rb").read()),
        Member(b"imploded.wrl", data, method=6, body=open("implode4k.bin", "rb").read()),
        Member(b"imploded8.wrl", data, method=6, flags=2, body=open("implode8k.bin", "rb").read()),
    ]))
    write("traversal.zip", zip_archive([
        Member(b"../../evil.wrl", first),
        Member(b"/abs/evil2.wrl", first),
        Member(b"sub/../../evil3.wrl", first),
        Member(b"q\x16/x\x16\\y\x16\x00z.wrl", first),
        Member(b"sp ace:colon;12", first),
    ]))
    write("longname.zip", zip_archive([Member(b"n" * 300, first)]))
    # Many members, each of which the next replaces in the one output file,
    # the world last.
    write("many.zip", zip_archive([Member(b"m%d.wrl" % i, b"member %d\n" % i) for i in range(300)] +
                                  [Member(b"world.wrl", second)]))
    write("dirs.zip", zip_archive([Member(b"d1/", b"", method=0), Member(b"d1/d2/f.wrl", first)]))
    # End record across an 8 KB boundary counted from the end of the file.
    body = zip_archive([Member(b"a.wrl", first)])
    comment = b"c" * (8192 - 22 + 10)
    write("boundary.zip", body[:-2] + struct.pack("<H", len(comment)) + comment)


if __name__ == "__main__":
    make_gzip()
    make_deflate()
    make_methods()
    make_zip()
