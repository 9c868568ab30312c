#!/bin/sh
# The seeds of the JPEG fuzz target: each JPEG fixture of tests/data/media
# behind the target's first byte, 0 for the texture code's 24-bit flags and
# 1 for quantising to the shared palette (the "_q" seeds). Run from here.
set -e
for name in color grey rgb_ids truncated progressive progressive_huge; do
  { printf '\000'; cat "../../media/$name.jpg"; } > "$name"
  { printf '\001'; cat "../../media/$name.jpg"; } > "${name}_q"
done
