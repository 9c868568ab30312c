#!/usr/bin/env bash
# Runs palix (a RelWithDebInfo build, as run.sh makes) over the hostile worlds of
# tests/data/stress/make_hostile.py and the broken worlds of
# tests/data/stress/make_worlds.py, one process each, every world with a
# temporary folder of its own, twice: with the address space capped, and
# without any cap (where Linux refuses no allocation, so only the world's
# bounds keep its memory in check). Each run must end by itself within the
# time limit (exit 0, or 1 for a world that shows nothing and says why: one that
# cannot be read or unpacked), write
# its picture, leave its temporary folder empty, and keep its peak resident
# memory within the bound the README states: 2 GB plus the files it reads
# (the world, unpacked, and at most 256 MB of inline worlds).
# Prints one line per run and a summary; exits non-zero when any run failed.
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
[ -x /usr/bin/time ] || { echo "GNU time is needed to measure peak memory (apt-get install time)"; exit 2; }

rm -rf "$out"
mkdir -p "$out/worlds" "$out/results" "$out/config"
python3 tests/data/stress/make_hostile.py "$out/worlds/hostile"
python3 tests/data/stress/make_worlds.py "$out/worlds/broken"
worlds=$(find "$out/worlds/hostile" "$out/worlds/broken" -maxdepth 1 -type f | sort)

run_one() {
  local world=$1 out=$2 limit=$3 space=$4 palix=$5 module=$6
  local name tmp start end status cap
  for cap in "$space" unlimited; do
    name=$(basename "$(dirname "$world")")_$(basename "$world")_$([ "$cap" = unlimited ] && echo uncapped || echo capped)
    tmp=$out/tmp/$name
    mkdir -p "$tmp"
    # The bound on peak memory: 2 GB, the world as read (unpacked) and the
    # inline worlds it may read.
    local size bound
    case "$world" in
      *.gz) size=$(gzip -dc "$world" 2>/dev/null | wc -c) ;;
      *.zip) size=$(unzip -p "$world" 2>/dev/null | wc -c) ;;
      *) size=$(stat -c %s "$world") ;;
    esac
    bound=$(( (2 << 20) + size / 1024 + (256 << 10) ))
    start=$(date +%s.%N)
    set +e
    # The cap is set in the child only; a second timeout after the first ends
    # a palix that does not answer its SIGTERM. GNU time writes the peak
    # resident size (KB) on the log's last line.
    (ulimit -v "$cap"; TMPDIR=$tmp XDG_CONFIG_HOME=$out/config PALIX_ECHO_MESSAGES=1 \
      /usr/bin/time -f "peak-rss-kb %M" timeout -k 5 "$limit" "$palix" --headless --size 96x96 --module "$module" \
      --snapshot "$out/results/$name.png" "$world") >"$out/results/$name.log" 2>&1
    status=$?
    set -e
    end=$(date +%s.%N)
    local left picture=no peak
    left=$(find "$tmp" -mindepth 1 | wc -l)
    peak=$(sed -n 's/^peak-rss-kb \([0-9]*\)$/\1/p' "$out/results/$name.log" | tail -1)
    peak=${peak:-0}
    [ -s "$out/results/$name.png" ] && picture=yes
    local verdict=ok
    # A world that shows nothing (unreadable, or refused with a box saying
    # why) exits 1, as palix --help says.
    if [ "$status" -gt 1 ] || [ "$picture" != yes ] || [ "$left" -ne 0 ] || [ "$peak" -gt "$bound" ]; then
      verdict=FAIL
    fi
    printf '%s %6.2fs exit=%d picture=%s left=%d peak=%dMB bound=%dMB %s\n' "$verdict" "$(echo "$end - $start" | bc)" \
      "$status" "$picture" "$left" $((peak / 1024)) $((bound / 1024)) "$name"
  done
}
export -f run_one

echo "$worlds" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$out" "$limit" "$space" "$palix" "$module" \
  | tee "$out/summary.txt"
total=$(wc -l <"$out/summary.txt")
failed=$(grep -c '^FAIL' "$out/summary.txt" || true)
slowest=$(sort -k2 -n -r "$out/summary.txt" | head -1)
largest=$(sed -n 's/.* peak=\([0-9]*\)MB.*/\1 &/p' "$out/summary.txt" | sort -n -r | head -1 | cut -d' ' -f2-)
echo "runs: $total, failed: $failed"
echo "slowest: $slowest"
echo "largest: $largest"
[ "$failed" -eq 0 ]
