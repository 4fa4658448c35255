#!/usr/bin/env bash
# Asks the Plurana started by scripts/run.sh to close in order (it shows every desktop's windows).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$root/build}
. "$root/scripts/wine-env.sh"
pl_wine_env "$BUILD_DIR"
[ -f "$BUILD_DIR/display" ] && export DISPLAY=$(cat "$BUILD_DIR/display")
wine "$BUILD_DIR/bin/plstop.exe"
