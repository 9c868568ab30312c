#!/usr/bin/env bash
# Builds the viewer and shows a world (the bundled example by default). Without
# a display it writes a PNG snapshot of the view and says where.
#
# A relative WORLD, and PALIX_SNAPSHOT, are taken from the folder run.sh was
# called from. PALIX_BUILT=DIR uses the palix already built in DIR/bin and
# builds nothing (the tests run run.sh so).
set -euo pipefail
caller="$PWD"
cd "$(dirname "$0")"
from_caller() {
  case "$1" in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s\n' "$caller/$1" ;;
  esac
}
if [ -n "${1:-}" ]; then
  world="$(from_caller "$1")"
else
  world="$PWD/examples/welcome.wrl"
fi
build="${PALIX_BUILT:-build}"
if [ -z "${PALIX_BUILT:-}" ]; then
  bash scripts/deps.sh
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPALIX_TESTS=OFF >/dev/null
  cmake --build build -j"$(nproc)"
fi
if [ ! -x "$build/bin/palix" ] || [ ! -f "$build/bin/libpalix.so" ] || [ ! -f "$build/bin/NPPalix.so" ]; then
  echo "run.sh: the viewer is not built yet (no palix host, libpalix.so or NPPalix.so module in $build/bin)." >&2
  exit 1
fi
if [ -n "${DISPLAY:-}" ]; then
  exec "$build/bin/palix" "$world"
fi
out="$PWD/snapshot.png"
if [ -n "${PALIX_SNAPSHOT:-}" ]; then out="$(from_caller "$PALIX_SNAPSHOT")"; fi
"$build/bin/palix" --headless --snapshot "$out" "$world"
echo "No display: wrote a snapshot of $world to $out"
