#!/usr/bin/env bash
# Makes the LZ fixtures: plain files and their SZDD-compressed forms (NAME_),
# compressed by Debian's mscompress.
#   text.txt     a short text with repeats
#   world.wrl    a VRML text longer than the 4096-byte window
#   binary.bin   every byte value, runs and noise (fixed seed), 20000 bytes
#   empty.txt    nothing
set -euo pipefail
cd "$(dirname "$0")"
command -v mscompress >/dev/null || { echo "needs mscompress (apt-get install mscompress)" >&2; exit 1; }
printf 'hello hello hello world\n' > text.txt
python3 - <<'PY'
import random
lines = ["#VRML V1.0 ascii\n"]
for i in range(300):
    lines.append(f"Separator {{ Translation {{ translation {i} {i % 7} {i % 13} }} Cube {{}} }}\n")
open("world.wrl", "w").write("".join(lines))
rnd = random.Random(1996)
data = bytearray(range(256)) * 4
data += bytes([0x41]) * 3000
data += bytes(rnd.randrange(256) for _ in range(20000 - len(data)))
open("binary.bin", "wb").write(bytes(data))
open("empty.txt", "wb").close()
PY
for f in text.txt world.wrl binary.bin empty.txt; do
  rm -f "${f}_"
  mscompress "$f"
done
