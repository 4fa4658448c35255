#!/usr/bin/env bash
# Runs one test program in a Wine session of its own: a copy of the build's template prefix, an
# Xvfb display and a wineserver that nothing else uses, so that programs run side by side under
# `ctest -j` share no registry, hooks, tray, window or input. ctest calls it for every test:
#   wine-session.sh BUILD_DIR NAME PROGRAM [ARGS...]
# The session lives in BUILD_DIR/sessions/NAME: bin/ (links to the build's binaries, so that
# what the program writes beside itself stays its own), wine/ (the prefix), home/, output.log
# (everything the program printed) and logs/ (the *.log files its processes left on drive C).
# A passed program's prefix and bin/ go at the end; a failed one's stay for a look
# (PL_KEEP_SESSIONS=1 keeps every one).
set -uo pipefail
build=$(cd "$1" && pwd)
name=$2
program=$3
shift 3
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/wine-env.sh"

begun=$(date +%s)
pl_template_up "$build" || exit 1

session="$build/sessions/$name"
rm -rf "$session"
mkdir -p "$session/logs" "$session/home"
# Hard links: a program that writes beside itself (the wallpaper copies, the stand-ins' logs)
# creates new files in its own folder; the binaries themselves are never written.
cp -al "$build/bin" "$session/bin"
[ -d "$build/setup" ] && ln -s "$build/setup" "$session/setup"
cp -a "$build/wine-template" "$session/wine"

export WINEPREFIX="$session/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=" WINEARCH=win32
export HOME="$session/home"
unset DISPLAY

finish() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  if [ -n "${PL_XVFB_PID:-}" ]; then kill "$PL_XVFB_PID" 2>/dev/null || true; fi
  find "$session/wine/drive_c" -maxdepth 1 -name '*.log' -exec cp {} "$session/logs/" \; 2>/dev/null || true
}
trap 'kill ${program_pid:-} 2>/dev/null; finish; exit 143' TERM INT HUP

pl_display_up own >/dev/null || exit 1
# In the foreground: wineserver returns once its socket is ready. Then one program boots the
# prefix's services, so that none of them keeps a pipe of ctest's open.
wineserver -p >/dev/null 2>&1 || true
wine cmd /c exit >/dev/null 2>&1 </dev/null || true

ready=$(date +%s)
cd "$session/bin"
# Into a file, not a pipe: processes the program leaves behind (ended with the wineserver below)
# would hold a pipe open. tail shows the output as it comes.
wine "./$program" "$@" </dev/null >"$session/output.log" 2>&1 &
program_pid=$!
tail -s 0.2 -n +1 -f --pid=$program_pid "$session/output.log" &
tail_pid=$!
wait $program_pid
rc=$?
wait $tail_pid
ran=$(date +%s)
finish
echo "[session] $name: exit code $rc; $(( ready - begun )) s to set up, $(( ran - ready )) s to run," \
     "$(( $(date +%s) - ran )) s to end; files in $session" | tee -a "$session/output.log"
if [ "$rc" -eq 0 ] && [ "${PL_KEEP_SESSIONS:-0}" != 1 ]; then
  rm -rf "$session/wine" "$session/bin" "$session/home" "$session/setup"
fi
exit "$rc"
