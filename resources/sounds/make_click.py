#!/usr/bin/env python3
"""Writes click.wav beside this script: the control panel's click (WAVE
resource 178). PCM, one channel, 22050 samples a second, 8 bits unsigned,
1518 bytes of samples (about 69 ms): a short knock of two damped tones over
a burst of noise that dies away faster still. Python 3's standard library
only; the noise comes from a fixed little generator, so every run writes the
same bytes.

Usage: make_click.py
"""
import math
import os
import struct

RATE = 22050
SAMPLES = 1518


def samples():
    seed = 2024
    out = bytearray()
    for i in range(SAMPLES):
        t = i / RATE
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        noise = (seed >> 8) / float(1 << 22) - 1.0  # -1 .. 1
        knock = 0.55 * math.sin(2 * math.pi * 1750 * t) + 0.30 * math.sin(2 * math.pi * 3100 * t)
        body = knock * math.exp(-t / 0.012) + 0.35 * noise * math.exp(-t / 0.003)
        attack = min(1.0, i / 12.0)  # no step at the very start
        tail = min(1.0, (SAMPLES - 1 - i) / 40.0)  # and none at the end
        v = body * attack * tail
        out.append(max(0, min(255, int(round(128 + 110 * v)))))
    return bytes(out)


def wave(data):
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE, 1, 8)  # PCM, mono, 1 byte a sample
    chunks = b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks


def main():
    data = samples()
    assert len(data) == SAMPLES
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "click.wav"), "wb") as f:
        f.write(wave(data))


if __name__ == "__main__":
    main()
