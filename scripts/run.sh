#!/usr/bin/env bash
# Builds and starts the app. Arguments go to the app.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
exec build/vaxel_ssh "$@"
