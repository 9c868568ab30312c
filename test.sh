#!/usr/bin/env bash
# Builds the test configuration (AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs every test with ctest. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh
jobs=$(nproc)
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DPALIX_SANITIZE=ON -DPALIX_TESTS=ON >/dev/null
cmake --build build-test -j"$jobs"
# Tests are headless and keep their settings in a folder of their own.
unset DISPLAY
export PALIX_DISPLAY=headless
export XDG_CONFIG_HOME="$(mktemp -d)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build-test --output-on-failure -j"$jobs" --timeout 600
