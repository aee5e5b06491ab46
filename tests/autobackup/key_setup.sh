#!/bin/sh
# Makes the machine's automatic-backup key once, before any test or app run can race to make
# it: two processes that both find no key would each store their own, and the first one's
# backups would no longer open. Usage: key_setup.sh <command-harness>
set -eu
dir=$(mktemp -d "${TMPDIR:-/tmp}/vaxel-key-setup.XXXXXX")
trap 'rm -rf "$dir"' EXIT
answer=$(printf '%s\n' '{"id":1,"cmd":"run_auto_backup","args":{"day":"2000-01-01","cutoffDay":"2000-01-01"}}' |
    env XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" HOME="$dir" "$1")
case "$answer" in
*'"ok":true'*) ;;
*) echo "key setup failed: $answer" >&2; exit 1 ;;
esac
