#!/usr/bin/env bash
# Installs what is missing, builds, and starts Plurana inside a Wine virtual desktop.
# Arguments are passed to pl.exe. Stop it from its tray menu (Exit) or with Ctrl+C here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
. "$root/scripts/wine-env.sh"
trap pl_wine_down EXIT
pl_wine_up "$BUILD_DIR"
echo "run: starting pl.exe on display $DISPLAY (log: $WINEPREFIX/drive_c/pl.log)"
wine "$BUILD_DIR/bin/pl.exe" "$@"
