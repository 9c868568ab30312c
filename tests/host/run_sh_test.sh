#!/usr/bin/env bash
# run.sh called from another folder with a relative WORLD and a relative
# PALIX_SNAPSHOT: both are the caller's. PALIX_BUILT points run.sh at the
# palix the tests built, so nothing is built here.
#   run_sh_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src="$1"
built="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/worlds"
cp "$src/examples/shapes.wrl" "$work/worlds/world.wrl"
cd "$work/worlds"
out="$(env -u DISPLAY PALIX_BUILT="$built" PALIX_SNAPSHOT=shot.png XDG_CONFIG_HOME="$work/config" \
  "$src/run.sh" world.wrl 2>&1)" || { echo "run.sh failed: $out"; exit 1; }
[ -s "$work/worlds/shot.png" ] || { echo "no snapshot in the caller's folder: $out"; exit 1; }
case "$out" in
  *"wrote a snapshot of $work/worlds/world.wrl to $work/worlds/shot.png"*) ;;
  *) echo "unexpected output: $out"; exit 1 ;;
esac
# A world that is not there is the caller's path in the message too.
if out="$(env -u DISPLAY PALIX_BUILT="$built" XDG_CONFIG_HOME="$work/config" "$src/run.sh" missing.wrl 2>&1)"; then
  echo "run.sh succeeded without a world: $out"; exit 1
fi
case "$out" in
  *"world $work/worlds/missing.wrl not found"*) ;;
  *) echo "unexpected output: $out"; exit 1 ;;
esac
echo "run.sh: relative worlds and snapshots are the caller's"
