#!/usr/bin/env bash
# Builds the viewer and shows a world (the bundled example by default). Without
# a display it writes a PNG snapshot of the view and says where.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPALIX_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"
world="${1:-examples/welcome.wrl}"
if [ ! -x build/bin/palix ] || [ ! -f build/bin/NPPalix.so ]; then
  echo "run.sh: the viewer is not built yet (no palix host or NPPalix.so module)." >&2
  exit 1
fi
if [ -n "${DISPLAY:-}" ]; then
  exec build/bin/palix "$world"
fi
out="${PALIX_SNAPSHOT:-$PWD/snapshot.png}"
build/bin/palix --headless --snapshot "$out" "$world"
echo "No display: wrote a snapshot of $world to $out"
