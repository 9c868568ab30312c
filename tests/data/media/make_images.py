#!/usr/bin/env python3
"""Builds the BMP, GIF and JPEG fixtures of the media tests.

Run from this folder: python3 make_images.py. BMP and GIF files are written
byte by byte here; JPEG files are made with cjpeg from generated PPM/PGM
images, and the expected pixels with `djpeg -dct float` (libjpeg-turbo-progs).
"""
import os
import struct
import subprocess


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


# ---- BMP ----------------------------------------------------------------------

def stride(width, bits):
    return (width * bits + 31) // 32 * 4


def bmp_info(width, height, bits, colors, pixels, clr_used=0, file_size=None, table_entries=None):
    """A BMP with a 40-byte info header; `colors` are (b, g, r) triples."""
    table = b"".join(bytes([b, g, r, 0]) for (b, g, r) in colors)
    offset = 14 + 40 + len(table)
    size = offset + len(pixels) if file_size is None else file_size
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels), 2835, 2835, clr_used, 0)
    return b"BM" + struct.pack("<IHHI", size, 0, 0, offset) + header + table + pixels


def bmp_core(width, height, bits, colors, pixels):
    """A BMP with the 12-byte core header and 3-byte colour entries."""
    table = b"".join(bytes([b, g, r]) for (b, g, r) in colors)
    offset = 14 + 12 + len(table)
    header = struct.pack("<IHHHH", 12, width, height, 1, bits)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + header + table + pixels


def rows(width, height, bits, value):
    out = bytearray()
    for y in range(height):
        row = bytearray(stride(width, bits))
        for x in range(width):
            v = value(x, y)
            if bits == 24:
                row[x * 3:x * 3 + 3] = bytes(v)
            elif bits == 8:
                row[x] = v
            elif bits == 4:
                row[x // 2] |= v << (4 if x % 2 == 0 else 0)
            elif bits == 1:
                row[x // 8] |= v << (7 - x % 8)
        out += row
    return bytes(out)


def szdd(data):
    """The Windows LZ compression tool's format: 'SZDD' header, then LZSS over
    a 4096-byte window of spaces starting at 4096 - 16; flag bits least
    significant first, 1 for a literal, 0 for a (position, length) pair."""
    out = bytearray(b"SZDD\x88\xf0\x27\x33A\x00" + struct.pack("<I", len(data)))
    window = bytearray(b" " * 4096)
    pos = 4096 - 16
    i = 0
    while i < len(data):
        flags = 0
        chunk = bytearray()
        for bit in range(8):
            if i >= len(data):
                break
            # Longest match of 3..18 bytes among the bytes already written.
            best_len, best_at = 0, 0
            for back in range(1, min(i, 4000) + 1):
                at = (pos - back) % 4096
                n = 0
                while n < 18 and i + n < len(data) and data[i - back + n] == data[i + n] and n < back:
                    n += 1
                if n > best_len:
                    best_len, best_at = n, at
            if best_len >= 3:
                chunk += bytes([best_at & 0xFF, ((best_at >> 4) & 0xF0) | (best_len - 3)])
                for k in range(best_len):
                    window[pos] = data[i + k]
                    pos = (pos + 1) % 4096
                i += best_len
            else:
                flags |= 1 << bit
                chunk.append(data[i])
                window[pos] = data[i]
                pos = (pos + 1) % 4096
                i += 1
        out.append(flags)
        out += chunk
    return bytes(out)


def make_bmps():
    pal16 = [(i * 16, 255 - i * 16, i * 8) for i in range(16)]
    write("bmp8.bmp", bmp_info(5, 3, 8, [(i, 255 - i, i // 2) for i in range(256)],
                               rows(5, 3, 8, lambda x, y: x + 10 * y)))
    write("bmp24.bmp", bmp_info(5, 2, 24, [], rows(5, 2, 24, lambda x, y: (x, y, x + y))))
    write("bmp1.bmp", bmp_info(36, 2, 1, [(0, 0, 0), (255, 255, 255)], rows(36, 2, 1, lambda x, y: (x + y) % 2)))
    write("bmp4.bmp", bmp_info(9, 2, 4, pal16, rows(9, 2, 4, lambda x, y: (x + y) % 16)))
    write("core4.bmp", bmp_core(9, 2, 4, pal16, rows(9, 2, 4, lambda x, y: (x * 3 + y) % 16)))
    write("used100.bmp", bmp_info(5, 3, 8, [(i, i, 100 - i) for i in range(100)],
                                  rows(5, 3, 8, lambda x, y: x * y), clr_used=100))
    px = rows(5, 3, 8, lambda x, y: 1)
    write("toolong.bmp", bmp_info(5, 3, 8, [(0, 0, 0)] * 256, px, file_size=14 + 40 + 1024 + len(px) + 100))
    write("beforebits.bmp", bmp_info(5, 3, 8, [(0, 0, 0)] * 256, px, file_size=100))
    write("bits7.bmp", bmp_info(5, 3, 7, [(0, 0, 0)] * 128, px))
    write("huge.bmp", bmp_info(60000, 60000, 8, [(0, 0, 0)] * 256, px))
    write("negative.bmp", bmp_info(5, -3, 8, [(0, 0, 0)] * 256, px))
    write("v4header.bmp", b"BM" + struct.pack("<IHHI", 200, 0, 0, 122) + struct.pack("<I", 108) + bytes(104))
    # Pixel data shorter than stride x height: padded with zeros.
    write("shortbits.bmp", bmp_info(5, 3, 8, [(0, 0, 0)] * 256, px[:10]))
    write("bmp8.bmp.szdd", szdd(open("bmp8.bmp", "rb").read()))
    write("bmp24.bmp.szdd", szdd(open("bmp24.bmp", "rb").read()))


# ---- GIF ----------------------------------------------------------------------

def lzw(indices, min_size):
    """GIF LZW: codes least significant bit first, a clear code first, the
    end code last, the code size growing as the table fills."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    size = min_size + 1
    table = {bytes([i]): i for i in range(clear)}
    nxt = end + 1
    out = bytearray()
    acc = n = 0

    def put(code):
        nonlocal acc, n
        acc |= code << n
        n += size
        while n >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            n -= 8

    put(clear)
    w = b""
    for i in indices:
        wc = w + bytes([i])
        if wc in table:
            w = wc
            continue
        put(table[w])
        if nxt < 4096:
            table[wc] = nxt
            nxt += 1
            if nxt - 1 == (1 << size) and size < 12:
                size += 1
        else:
            put(clear)
            table = {bytes([k]): k for k in range(clear)}
            nxt = end + 1
            size = min_size + 1
        w = bytes([i])
    if w:
        put(table[w])
    put(end)
    if n:
        out.append(acc & 0xFF)
    return bytes(out)


def sub_blocks(data, size=255):
    out = bytearray()
    for i in range(0, len(data), size):
        chunk = data[i:i + size]
        out += bytes([len(chunk)]) + chunk
    return bytes(out) + b"\x00"


def color_table(colors, bits):
    t = b"".join(bytes(c) for c in colors)
    return t + bytes(3 * (1 << bits) - len(t))


def gif(width, height, indices, version=b"GIF89a", global_colors=None, global_bits=2, local_colors=None,
        local_bits=2, interlace=False, extensions=b"", min_size=2, data=None, trailer=True):
    packed = 0
    gct = b""
    if global_colors is not None:
        packed = 0x80 | (global_bits - 1)
        gct = color_table(global_colors, global_bits)
    out = version + struct.pack("<HHBBB", width, height, packed, 0, 0) + gct + extensions
    ipacked = (0x40 if interlace else 0)
    lct = b""
    if local_colors is not None:
        ipacked |= 0x80 | (local_bits - 1)
        lct = color_table(local_colors, local_bits)
    out += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, ipacked) + lct
    if data is None:
        data = bytes([min_size]) + sub_blocks(lzw(indices, min_size))
    out += data
    return out + (b"\x3b" if trailer else b"")


def gce(transparent_index, flag=1, size=4):
    body = bytes([flag, 0, 0, transparent_index])[:size] + bytes(max(0, size - 4))
    return b"\x21\xf9" + bytes([size]) + body + b"\x00"


def interlace_order(height):
    order = []
    for first, step in ((0, 8), (4, 8), (2, 4), (1, 2)):
        order += list(range(first, height, step))
    return order


def make_gifs():
    g4 = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)]
    px = [(x + y) % 4 for y in range(3) for x in range(4)]
    write("g87.gif", gif(4, 3, px, version=b"GIF87a", global_colors=g4))
    write("g89_lower.gif", gif(4, 3, px, version=b"gif89a", global_colors=g4))
    comment = b"\x21\xfe" + sub_blocks(b"x" * 600, 200)
    app = b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
    write("g89_transparent.gif", gif(4, 3, px, global_colors=g4, extensions=comment + gce(2) + app))
    write("g89_local.gif", gif(4, 3, px, global_colors=g4, local_colors=[(9, 8, 7), (6, 5, 4), (3, 2, 1), (0, 0, 0)],
                               extensions=gce(1)))
    write("g89_tbeyond.gif", gif(4, 3, px, global_colors=g4[:2], global_bits=1, extensions=gce(3)))
    write("g89_tnoglobal.gif", gif(4, 3, px, local_colors=g4, extensions=gce(1)))
    write("g89_shortgce.gif", gif(4, 3, px, global_colors=g4, extensions=gce(1, size=2)))
    for h in (2, 3, 4, 10):
        # Line y of the data goes to row interlace_order(h)[y]; give each
        # picture row its own number so the test can see where it went.
        order = interlace_order(h)
        data = []
        for line in range(h):
            data += [order[line]] * 3
        colors = [(i, i, i) for i in range(16)]
        write("interlaced%d.gif" % h, gif(3, h, data, global_colors=colors, global_bits=4, interlace=True, min_size=4))
    write("width0.gif", gif(0, 3, [], global_colors=g4))
    write("codesize1.gif", gif(4, 3, px, global_colors=g4, data=b"\x01" + sub_blocks(b"\x00\x00")))
    write("codesize10.gif", gif(4, 3, px, global_colors=g4, data=b"\x0a" + sub_blocks(b"\x00\x00")))
    big = [(x * 7 + y * 3) % 256 for y in range(40) for x in range(50)]
    colors = [(i, 255 - i, (i * 5) % 256) for i in range(256)]
    full = gif(50, 40, big, global_colors=colors, global_bits=8, min_size=8)
    write("g256.gif", full)
    # Cut inside the third data sub-block: two whole sub-blocks decode.
    header = 13 + 768 + 10 + 1
    write("truncated.gif", full[: header + 2 * 256 + 100])
    write("notgif.gif", b"GIF90a" + bytes(20))


# ---- JPEG ---------------------------------------------------------------------

def strip_app_segments(data):
    # Drops the JFIF (APP0) and Adobe (APP14) markers: only the component
    # identifiers then tell the colour space.
    out = bytearray(data[:2])
    i = 2
    while data[i] == 0xFF and data[i + 1] != 0xDA:
        n = struct.unpack(">H", data[i + 2:i + 4])[0]
        if not (0xE0 <= data[i + 1] <= 0xEF):
            out += data[i:i + 2 + n]
        i += 2 + n
    return bytes(out + data[i:])


def with_frame_size(data, width, height):
    # The frame header (SOF0..SOF2): length, precision, height, width.
    i = 2
    while data[i + 1] not in (0xC0, 0xC1, 0xC2):
        i += 2 + struct.unpack(">H", data[i + 2:i + 4])[0]
    return data[:i + 5] + struct.pack(">HH", height, width) + data[i + 9:]


def with_scans(data, count):
    # Scans start at SOS markers (FF DA); the last one runs to the EOI marker.
    starts = []
    i = data.index(b"\xff\xda")
    while i >= 0:
        starts.append(i)
        i = data.find(b"\xff\xda", i + 2)
    last = data[starts[-1]:-2]
    assert data[-2:] == b"\xff\xd9" and count >= len(starts)
    return data[:-2] + last * (count - len(starts)) + data[-2:]


def make_jpegs():
    w, h = 24, 16
    ppm = b"P6\n%d %d\n255\n" % (w, h) + bytes(
        v for y in range(h) for x in range(w) for v in ((x * 10) % 256, (y * 15) % 256, (x * y) % 256))
    pgm = b"P5\n%d %d\n255\n" % (w, h) + bytes((x * 9 + y * 5) % 256 for y in range(h) for x in range(w))
    write("src.ppm", ppm)
    write("src.pgm", pgm)
    subprocess.run(["cjpeg", "-quality", "90", "-outfile", "color.jpg", "src.ppm"], check=True)
    subprocess.run(["cjpeg", "-quality", "90", "-grayscale", "-outfile", "grey.jpg", "src.pgm"], check=True)
    # RGB component identifiers and no JFIF marker.
    subprocess.run(["cjpeg", "-quality", "90", "-rgb", "-outfile", "rgb_ids.jpg", "src.ppm"], check=True)
    write("rgb_ids.jpg", strip_app_segments(open("rgb_ids.jpg", "rb").read()))
    for src, out in (("color.jpg", "color_float.ppm"), ("rgb_ids.jpg", "rgb_ids_float.ppm")):
        subprocess.run(["djpeg", "-dct", "float", "-outfile", out, src], check=True)
    # A grayscale image is always quantised: to 256 levels, Floyd-Steinberg.
    subprocess.run(["djpeg", "-dct", "float", "-colors", "256", "-dither", "fs", "-outfile", "grey_float.pgm",
                    "grey.jpg"], check=True)
    # Progressive: the same picture in several scans; and the same file
    # with its frame header claiming 65500 x 65500 pixels, which the library
    # would buffer whole (8 GB) before the first row comes out.
    subprocess.run(["cjpeg", "-quality", "90", "-progressive", "-outfile", "progressive.jpg", "src.ppm"], check=True)
    subprocess.run(["djpeg", "-dct", "float", "-outfile", "progressive_float.ppm", "progressive.jpg"], check=True)
    write("progressive_huge.jpg", with_frame_size(open("progressive.jpg", "rb").read(), 65500, 65500))
    # The progressive file with its last scan repeated, to 1000 scans in all
    # (the most a file may have) and to 1001: the library only warns about
    # a repeated scan, and would decode any number of them.
    for name, scans in (("scans_1000.jpg", 1000), ("scans_1001.jpg", 1001)):
        write(name, with_scans(open("progressive.jpg", "rb").read(), scans))
    # Fewer scans, but of a larger picture: 520 scans of 2048 x 2048 pixels
    # (65536 blocks each) would walk more than 2^25 blocks.
    write("flat.pgm", b"P5\n2048 2048\n255\n" + bytes([100]) * (2048 * 2048))
    subprocess.run(["cjpeg", "-progressive", "-grayscale", "-outfile", "flat.jpg", "flat.pgm"], check=True)
    write("scan_blocks.jpg", with_scans(open("flat.jpg", "rb").read(), 520))
    os.remove("flat.pgm")
    os.remove("flat.jpg")
    full = open("color.jpg", "rb").read()
    # Cut halfway through the scan data.
    sos = full.index(b"\xff\xda")
    write("truncated.jpg", full[: sos + (len(full) - sos) // 2])
    os.remove("src.ppm")
    os.remove("src.pgm")


if __name__ == "__main__":
    make_bmps()
    make_gifs()
    make_jpegs()
