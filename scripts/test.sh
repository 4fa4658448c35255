#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test program under Wine, side by side: each in
# a Wine session of its own (scripts/wine-session.sh). Extra arguments go to ctest (one program:
# scripts/test.sh -R '^SwitchTest$'; one case: GTEST_FILTER='Switch.Name' scripts/test.sh -R ...).
# PL_TEST_JOBS sets how many programs run at once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$root/build}
. "$root/scripts/wine-env.sh"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
pl_template_up "$BUILD_DIR"
# The end-to-end programs mostly wait for other processes: more of them than cores.
jobs=${PL_TEST_JOBS:-$(( $(nproc) + 2 ))}
[ "$jobs" -ge 3 ] || jobs=3
cd "$BUILD_DIR"
start=$(date +%s)
mkdir -p Testing
set +e
ctest --output-on-failure --timeout 600 -j "$jobs" "$@" | tee Testing/last-run.txt
rc=${PIPESTATUS[0]}
set -e
# A session that ctest ended on its time limit could not end its own wineserver.
for prefix in "$BUILD_DIR"/sessions/*/wine; do
  [ -d "$prefix" ] && WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
done
echo "test: every program's time, slowest first:"
sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) .* \([0-9.]*\) sec$/\2 \1/p' Testing/last-run.txt |
  sort -rn | awk '{printf "  %7.1f s  %s\n", $1, $2}'
echo "test: $(( $(date +%s) - start )) s of tests with $jobs at a time; sessions in $BUILD_DIR/sessions"
exit "$rc"
