#!/usr/bin/env bash
# Runs a program of build/bin (or any Windows program) next to the Plurana that scripts/run.sh
# started: same prefix, same display. Example: scripts/wine.sh plcmd.exe move 2 "Untitled - Notepad"
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$root/build}
. "$root/scripts/wine-env.sh"
pl_wine_env "$BUILD_DIR"
[ -f "$BUILD_DIR/display" ] && export DISPLAY=$(cat "$BUILD_DIR/display")
program=$1
shift
[ -f "$BUILD_DIR/bin/$program" ] && program="$BUILD_DIR/bin/$program"
exec wine "$program" "$@"
