#!/usr/bin/env bash
# Builds the test configuration (AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs every test with ctest; then builds the threaded test binaries with
# ThreadSanitizer and runs those. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh
jobs=$(nproc)
# The test binaries whose code runs threads: built and run once more under
# ThreadSanitizer. Add a binary here when its tests start threads.
TSAN_TESTS=(test_kernel test_vrml test_win32 test_rl test_scene test_scene_shapes_a test_scene_shapes_b test_shell)

cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DPALIX_SANITIZE=ON -DPALIX_TESTS=ON >/dev/null
cmake --build build-test -j"$jobs"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DPALIX_TSAN=ON -DPALIX_TESTS=ON >/dev/null
cmake --build build-tsan -j"$jobs" --target "${TSAN_TESTS[@]}"

# Tests are headless and keep their settings in a folder of their own.
unset DISPLAY
export PALIX_DISPLAY=headless
export XDG_CONFIG_HOME="$(mktemp -d)"
# intercept_tls_get_addr=0: this compiler's sanitizer runtime guesses the
# bounds of a dynamically allocated thread-local block (the graphics
# driver's, and the plug-in module's, which are loaded with dlopen) from the
# 16 bytes before it whenever the block starts 16 bytes into a page; on this
# C library those bytes are the allocator's chunk header, and LeakSanitizer's
# exit-time scan of the bogus range crashes ("Tracer caught signal 11"),
# always for the same world on the same machine. Without the interception
# those blocks are simply not scanned.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build-test --output-on-failure -j"$jobs" --timeout 600

# ThreadSanitizer maps its shadow memory at fixed addresses, which some
# kernels' address-space randomisation collides with; run without it where
# the system allows.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  norandom=(setarch "$(uname -m)" -R)
fi
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp:print_suppressions=0:second_deadlock_stack=1"
labels=$(IFS='|'; echo "${TSAN_TESTS[*]}")
"${norandom[@]}" ctest --test-dir build-tsan --output-on-failure -j"$jobs" --timeout 600 -L "^($labels)\$"
