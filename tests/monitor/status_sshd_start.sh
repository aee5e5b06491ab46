#!/bin/bash
# Starts a second sshd beside the sshd fixture (same host keys, users and keys) whose every
# session runs fake_status_server.sh instead of the requested command: one port per mode, each
# with its own ForceCommand; and status_stall_peer.py. Writes <state>/env with MODE_<mode>=<port>
# lines, PEER_PORT and PEER_HOSTKEY.
# Usage: status_sshd_start.sh <sshd fixture state> <state>
set -eu
base="$1"
state="$2"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../fixtures/wait_started.sh"
for pidfile in "$state/sshd.pid" "$state/peer.pid"; do
    if [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; then
        kill "$(cat "$pidfile")" 2>/dev/null || true
    fi
done
rm -rf "$state"
mkdir -p "$state"
chmod 755 "$state"
# The forced command runs as the test user, so it needs copies that user can read.
install -m 755 "$here/fake_status_server.sh" "$state/fake_status_server.sh"
install -m 644 "$here/canned_status.txt" "$state/canned_status.txt"

# The SSH peer that stalls or refuses the steps OpenSSH always answers.
/usr/bin/python3 "$here/status_stall_peer.py" "$state" >>"$state/peer.log" 2>&1 &
echo $! > "$state/peer.pid"

free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
modes="exact-stdout over-stdout exact-stderr over-stderr stall stderr-and-exit exit-status"
modes="$modes long-stderr only-stderr silent-exit banner control-host no-sessions"
: > "$state/env"
ports=""
matches=""
for mode in $modes; do
    port=$(free_port)
    ports="${ports}Port $port
"
    rule="ForceCommand /bin/sh $state/fake_status_server.sh $mode $state/canned_status.txt"
    # A server that refuses every session channel.
    [ "$mode" = no-sessions ] && rule="MaxSessions 0"
    matches="$matches
Match LocalPort $port
    $rule"
    echo "MODE_$mode=$port" | tr - _ >> "$state/env"
done
{
    printf '%s' "$ports"
    echo "ListenAddress 127.0.0.1"
    echo "PidFile $state/sshd.pid"
    grep -v -e '^Port ' -e '^PidFile ' -e '^ListenAddress ' "$base/sshd_config"
    printf '%s\n' "$matches"
} > "$state/sshd_config"
echo "STATE=$state" >> "$state/env"
echo "BASE_ENV=$base/env" >> "$state/env"

/usr/sbin/sshd -t -f "$state/sshd_config"
/usr/sbin/sshd -D -e -f "$state/sshd_config" >>"$state/sshd.log" 2>&1 &
echo $! > "$state/sshd.pid"
last=$(grep '^Port ' "$state/sshd_config" | tail -n 1 | cut -d' ' -f2)
wait_started "status sshd fixture: sshd" "$state/sshd.pid" "$state/sshd.log" 100 port_open "$last"
wait_started "status sshd fixture: the stalling SSH peer" "$state/peer.pid" "$state/peer.log" 200 \
    test -s "$state/peer.port"
echo "PEER_PORT=$(cat "$state/peer.port")" >> "$state/env"
echo "PEER_HOSTKEY=$(cat "$state/peer.hostkey")" >> "$state/env"
echo "status sshd fixture: $(echo $modes | wc -w) modes on 127.0.0.1"
