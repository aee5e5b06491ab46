#!/usr/bin/env bash
# Runs every benchmark against an sshd fixture of its own and prints their figures. Runs itself
# again under a virtual display and a private D-Bus session (the window keeps the password in
# the Secret Service). Needs root: the fixture's password users. Usage: bench/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${VAXEL_BENCH_INNER:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" \
        dbus-run-session -- env VAXEL_BENCH_INNER=1 "$0" "$@"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vaxel-bench-run.XXXXXX")
state="$work/sshd"
cleanup() {
    bash tests/fixtures/sshd_stop.sh "$state" >/dev/null
    sh tests/fixtures/keyring_stop.sh "$work/keyring" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
sh tests/fixtures/keyring_start.sh "$work/keyring"

# Any other run of the fixture resets the test users' password and keys; a benchmark that
# finds them changed exits with 3 and runs again on a fresh fixture.
run() {
    for attempt in 1 2 3; do
        bash tests/fixtures/sshd_start.sh "$state" >/dev/null
        local rc=0
        python3 "$@" "$state" || rc=$?
        [ "$rc" = 3 ] || return "$rc"
        echo "(the fixture's users were reset by another run of it; starting again)"
    done
    return 3
}
run bench/ssh_throughput.py
run bench/ssh_echo.py
run bench/terminal_render.py
run bench/sftp_throughput.py
run bench/sftp_listing.py
run bench/idle_cpu.py
