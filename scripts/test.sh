#!/usr/bin/env bash
# Builds and runs every test: the C++ tests, the front end's Vitest suite and the end-to-end
# tests of the real window, all through CTest, under a virtual display and a private D-Bus
# session (for the Secret Service). A failed test fails: nothing is retried.
# Then the C++ unit and harness tests run once more from a second build folder made with
# AddressSanitizer and UndefinedBehaviorSanitizer (build-sanitize/, without the window and the
# front end); any report fails the run.
# Extra arguments go to ctest (for example -R pattern); with them the sanitizer pass runs only
# when VAXEL_SANITIZERS=1 is set, so a quick run of a few tests stays quick.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test
scripts/build.sh

sanitizers=0
if [[ $# -eq 0 || "${VAXEL_SANITIZERS:-0}" == 1 ]]; then
  sanitizers=1
  flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
  cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVAXEL_BENCH=OFF \
    -DVAXEL_APP=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    >/dev/null
  cmake --build build-sanitize -j"$(nproc)"
fi

export VAXEL_TEST_ROOT="$PWD/build/test-run"
rm -rf "$VAXEL_TEST_ROOT" build-sanitize/test-run
mkdir -p "$VAXEL_TEST_ROOT"

status=0
xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" \
  dbus-run-session -- \
  ctest --test-dir build --output-on-failure --timeout 600 -j"$(nproc)" "$@" || status=$?

if [[ $sanitizers == 1 ]]; then
  echo "== the C++ tests again, under AddressSanitizer and UndefinedBehaviorSanitizer =="
  export VAXEL_TEST_ROOT="$PWD/build-sanitize/test-run"
  mkdir -p "$VAXEL_TEST_ROOT"
  # Left to the plain build above: the flood test's bound on resident memory would measure the
  # sanitizers' shadow memory and quarantine, not the app; and with the slowed-down app on a
  # busy machine the per-shell integration test at times sees a zsh session come up without
  # its integration (the login-shell probe has a limit of two seconds).
  ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" \
    dbus-run-session -- \
    ctest --test-dir build-sanitize --output-on-failure --timeout 600 -j"$(nproc)" \
    -LE 'e2e|frontend' \
    -E '^HarnessSession\.(ConnectTypeFloodAndClose|ShellIntegrationPerLoginShell)$' \
    "$@" || status=$?
fi
exit "$status"
