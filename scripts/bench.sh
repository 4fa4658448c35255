#!/usr/bin/env bash
# Builds and runs the benchmarks under Wine; each prints one line per figure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$root/build}
. "$root/scripts/wine-env.sh"
trap pl_wine_down EXIT
pl_prepare wine-bench own
cd "$BUILD_DIR/bin"
for b in "${@:-SwitchBench HookBench}"; do
  for exe in $b; do
    [ -f "$exe.exe" ] && wine "$exe.exe"
  done
done
