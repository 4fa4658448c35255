#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under Wine. Extra arguments go to ctest
# (for one test: scripts/test.sh -R CReg).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$root/build}
. "$root/scripts/wine-env.sh"
trap pl_wine_down EXIT
pl_prepare wine-test own
cd "$BUILD_DIR"
ctest --output-on-failure --timeout 600 "$@"
