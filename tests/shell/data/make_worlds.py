#!/usr/bin/env python3
"""Makes the compressed worlds of the shell tests: the red cube world as a
gzip file and as a zip archive (with a first member that the last one
replaces, as the viewer writes every member to the one world file)."""
import gzip
import os
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(HERE, "cube.wrl"), "rb") as f:
    cube = f.read()

# mtime 0 keeps the file the same from one run to the next.
with open(os.path.join(HERE, "cube.wrl.gz"), "wb") as f:
    with gzip.GzipFile(filename="cube.wrl", mode="wb", fileobj=f, mtime=0) as g:
        g.write(cube)

with zipfile.ZipFile(os.path.join(HERE, "cube.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    first = zipfile.ZipInfo("readme.txt", date_time=(1996, 1, 1, 0, 0, 0))
    z.writestr(first, "not a world\n")
    member = zipfile.ZipInfo("cube.wrl", date_time=(1996, 1, 1, 0, 0, 0))
    member.compress_type = zipfile.ZIP_DEFLATED
    z.writestr(member, cube)
