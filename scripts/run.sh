#!/usr/bin/env bash
# Installs what is missing, builds, and starts Plurana inside a Wine virtual desktop with the fake
# desktop shell. Arguments are passed to pl.exe. Stop it with scripts/stop.sh from another shell
# or with Ctrl+C here (both close it in order, showing every desktop's windows).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$root/build}
. "$root/scripts/wine-env.sh"
pl_prepare
echo "$DISPLAY" > "$BUILD_DIR/display"
stop() {
  wine "$BUILD_DIR/bin/plstop.exe" || true
  rm -f "$BUILD_DIR/display"
  pl_wine_down
}
trap stop EXIT
trap 'exit 130' INT TERM
cd "$BUILD_DIR/bin"
wine fakeshell.exe >/dev/null 2>&1 &
echo "run: Plurana starts on display $DISPLAY (debug log: $WINEPREFIX/drive_c/pl.log)"
# In the background (it then ignores Ctrl+C) and waited for, so that Ctrl+C runs the orderly stop.
wine pl.exe "$@" &
wait $!
