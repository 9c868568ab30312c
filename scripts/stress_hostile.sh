#!/usr/bin/env bash
# Runs palix (a RelWithDebInfo build, as run.sh makes) over the hostile worlds of
# tests/data/stress/make_hostile.py and the broken worlds of
# tests/data/stress/make_worlds.py, one process each, with the address space
# capped, every world with a temporary folder of its own. Each must end by
# itself within the time limit (exit 0, or 1 for a world that shows nothing
# and says why: one that cannot be read or unpacked), write its picture and
# leave its temporary folder empty. Prints one line per world and a summary; exits non-zero when
# any world failed.
#
#   scripts/stress_hostile.sh [BUILD_DIR [OUT_DIR]]
#
# Environment: LIMIT_S (20), ADDRESS_SPACE_KB (4194304 = 4 GB), JOBS (4).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-$build/stress-hostile}
limit=${LIMIT_S:-20}
space=${ADDRESS_SPACE_KB:-4194304}
jobs=${JOBS:-4}
palix=$build/bin/palix
module=$build/bin/NPPalix.so
[ -x "$palix" ] || { echo "no palix in $build (cmake -S . -B $build -DCMAKE_BUILD_TYPE=RelWithDebInfo)"; exit 2; }

rm -rf "$out"
mkdir -p "$out/worlds" "$out/results" "$out/config"
python3 tests/data/stress/make_hostile.py "$out/worlds/hostile"
python3 tests/data/stress/make_worlds.py "$out/worlds/broken"
worlds=$(find "$out/worlds/hostile" "$out/worlds/broken" -maxdepth 1 -type f | sort)

run_one() {
  local world=$1 out=$2 limit=$3 space=$4 palix=$5 module=$6
  local name tmp start end status
  name=$(basename "$(dirname "$world")")_$(basename "$world")
  tmp=$out/tmp/$name
  mkdir -p "$tmp"
  start=$(date +%s.%N)
  set +e
  # The cap is set in the child only; a second timeout after the first ends
  # a palix that does not answer its SIGTERM.
  (ulimit -v "$space"; TMPDIR=$tmp XDG_CONFIG_HOME=$out/config PALIX_ECHO_MESSAGES=1 \
    timeout -k 5 "$limit" "$palix" --headless --size 96x96 --module "$module" \
    --snapshot "$out/results/$name.png" "$world") >"$out/results/$name.log" 2>&1
  status=$?
  set -e
  end=$(date +%s.%N)
  local left picture=no
  left=$(find "$tmp" -mindepth 1 | wc -l)
  [ -s "$out/results/$name.png" ] && picture=yes
  local verdict=ok
  if [ "$status" -gt 1 ] || [ "$picture" != yes ] || [ "$left" -ne 0 ]; then verdict=FAIL; fi
  printf '%s %6.2fs exit=%d picture=%s left=%d %s\n' "$verdict" "$(echo "$end - $start" | bc)" "$status" \
    "$picture" "$left" "$name"
}
export -f run_one

echo "$worlds" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$out" "$limit" "$space" "$palix" "$module" \
  | tee "$out/summary.txt"
total=$(wc -l <"$out/summary.txt")
failed=$(grep -c '^FAIL' "$out/summary.txt" || true)
slowest=$(sort -k2 -n -r "$out/summary.txt" | head -1)
echo "worlds: $total, failed: $failed, slowest: $slowest"
[ "$failed" -eq 0 ]
