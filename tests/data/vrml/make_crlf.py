#!/usr/bin/env python3
# Makes crlf.wrl: world.wrl with every line ending in carriage return and
# line feed, for the line counting of the mapped source.
import os

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "world.wrl"), "rb") as f:
    text = f.read()
with open(os.path.join(here, "crlf.wrl"), "wb") as f:
    f.write(text.replace(b"\n", b"\r\n"))
