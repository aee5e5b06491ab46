#!/usr/bin/env bash
# Builds and runs every test: the C++ tests, the front end's Vitest suite and the end-to-end
# tests of the real window, all through CTest, under a virtual display and a private D-Bus
# session (for the Secret Service). A failed test fails: nothing is retried.
# Extra arguments go to ctest (for example -R pattern).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test
scripts/build.sh
export VAXEL_TEST_ROOT="$PWD/build/test-run"
rm -rf "$VAXEL_TEST_ROOT"
mkdir -p "$VAXEL_TEST_ROOT"
exec xvfb-run -a -s "-screen 0 1600x1000x24" \
  dbus-run-session -- \
  ctest --test-dir build --output-on-failure --timeout 600 -j"$(nproc)" "$@"
