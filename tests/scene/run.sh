#!/usr/bin/env bash
# Runs this folder's tests the way ./test.sh does, with and without threads.
set -e
cd "$(dirname "$0")/../../build-test"
export PALIX_DISPLAY=headless LSAN_OPTIONS="suppressions=$PWD/../tests/lsan.supp:print_suppressions=0"
./bin/test_scene "$@"
PALIX_WINDOWS=win32s ./bin/test_scene "$@"
