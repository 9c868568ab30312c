#!/usr/bin/env bash
# Makes the reference pictures anew after a deliberate change of what the
# viewer draws: builds the test configuration, runs the picture tests with
# PALIX_UPDATE_PICTURES=1 (each picture made becomes its reference in
# examples/reference or tests/data/pictures), then runs them again to compare. Look at every
# changed picture before committing it (git diff --stat examples/reference).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DPALIX_SANITIZE=ON -DPALIX_TESTS=ON >/dev/null
cmake --build build-test -j"$(nproc)" --target test_pictures test_shell_panel test_shell_prefs test_shell
unset DISPLAY
export PALIX_DISPLAY=headless
export XDG_CONFIG_HOME="$(mktemp -d)"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
mkdir -p examples/reference
# The example worlds (examples/reference) and the panel, about pages,
# preference sheet, popup menu and read-error box (tests/data/pictures).
for t in test_pictures test_shell_panel test_shell_prefs "test_shell --gtest_filter=*Picture*"; do
  PALIX_UPDATE_PICTURES=1 build-test/bin/$t >/dev/null
  build-test/bin/$t
done
git status --short examples/reference tests/data/pictures
