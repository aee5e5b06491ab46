#!/bin/sh
# The forced command of the status fixture's sshd: whatever a test needs the server to answer,
# by mode, instead of running the status script. Usage: fake_status_server.sh <mode> <canned>
mode="$1"
canned="$2"
# repeat <count> <character>: the character <count> times, without a line feed.
repeat() {
    head -c "$1" /dev/zero | tr '\0' "$2"
}
case "$mode" in
    exact-stdout | over-stdout)
        header='@@F@HOSTNAME
big-host
@@F@PAD
'
        size=2000000
        [ "$mode" = over-stdout ] && size=2000001
        printf '%s' "$header"
        repeat $((size - ${#header})) x ;;
    exact-stderr | over-stderr)
        cat "$canned"
        size=200000
        [ "$mode" = over-stderr ] && size=200001
        repeat "$size" e >&2 ;;
    stall)
        cat "$canned"
        sleep 30 ;;
    stderr-and-exit)
        cat "$canned"
        printf 'df: /mnt/slow: Transport endpoint is not connected\n' >&2
        exit 3 ;;
    exit-status)
        cat "$canned"
        exit 3 ;;
    long-stderr)
        cat "$canned"
        i=0
        while [ $i -lt 300 ]; do printf '错'; i=$((i + 1)); done >&2 ;;
    only-stderr)
        printf '  \n'
        i=0
        while [ $i -lt 300 ]; do printf '错'; i=$((i + 1)); done >&2
        exit 1 ;;
    silent-exit) exit 0 ;;
    banner) printf 'Welcome to the server!\nThis account runs no shell.\n' ;;
    control-host)
        printf '@@F@HOSTNAME\nevil\033[31mhost\001\n@@F@KERNEL\n\377\376bad\n' ;;
esac
