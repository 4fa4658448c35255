# Sourced by the run and test scripts: a private Wine prefix inside the build tree, an X display,
# and a persistent wineserver. Call pl_wine_up BUILD_DIR [PREFIX_NAME], and pl_wine_down when
# finished. Plurana's own runs use the prefix build/wine, the benchmarks build/wine-bench; every
# test program gets a copy of build/wine-template of its own (scripts/wine-session.sh).

pl_wine_env() {
  local build=$1
  export WINEPREFIX="$build/${2:-wine}"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree=;mshtml="
  export WINEARCH=win32
  # The prefix links its user folders to $HOME: keep them inside the build tree.
  export HOME="$build/home"
  mkdir -p "$HOME"
}

# pl_display_up [own]: with "own" (the tests and benchmarks, which inject input and read screen
# pixels) an Xvfb of its own is started even when DISPLAY is set, unless PL_USE_DISPLAY=1.
pl_display_up() {
  PL_XVFB_PID=
  if [ -n "${DISPLAY:-}" ] && { [ "${1:-}" != own ] || [ "${PL_USE_DISPLAY:-0}" = 1 ]; }; then return 0; fi
  # Xvfb picks a free display number itself (-displayfd), so that runs started side by side
  # never share a display (the tests inject input and read screen pixels).
  local fifo
  fifo=$(mktemp -u /tmp/pl-xvfb.XXXXXX)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  PL_XVFB_PID=$!
  local n=
  read -r -t 20 n <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$n" ]; then echo "wine-env: Xvfb did not start" >&2; return 1; fi
  export DISPLAY=":$n"
  echo "wine-env: no display was set; started Xvfb on $DISPLAY"
}

# The prefix counts as made only once its virtual-desktop setting is written (the marker file
# comes last): a creation that was interrupted is done again.
pl_prefix_up() {
  local marker="$WINEPREFIX/.plurana-prefix-complete"
  if [ ! -f "$marker" ]; then
    echo "wine-env: creating the Wine prefix $WINEPREFIX (about 20 s)"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
    # Run every program inside Wine's virtual desktop.
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1 &&
      wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f >/dev/null 2>&1 ||
      { echo "wine-env: could not set the virtual desktop of $WINEPREFIX" >&2; return 1; }
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    # The user folders link to $HOME: real folders instead, so that a copy of the prefix has its
    # own desktop and documents.
    local link
    for link in "$WINEPREFIX"/drive_c/users/*/*; do
      if [ -L "$link" ]; then rm -f "$link" && mkdir -p "$link"; fi
    done
    touch "$marker"
  fi
}

# pl_template_up BUILD_DIR: the build's template prefix (BUILD_DIR/wine-template), made once and
# copied for every test session (scripts/wine-session.sh). Sessions that start together wait for
# the first one to make it.
pl_template_up() (
  local build=$1
  exec 9>"$build/wine-template.lock"
  flock 9
  pl_wine_env "$build" wine-template
  [ -f "$WINEPREFIX/.plurana-prefix-complete" ] && exit 0
  rm -rf "$WINEPREFIX"
  pl_prefix_up
)

# pl_wine_up BUILD_DIR [PREFIX_NAME [own]]: "own" asks for a display of its own (see pl_display_up).
# wineserver -k below acts on this WINEPREFIX only: runs of other build trees keep theirs.
pl_wine_up() {
  pl_wine_env "$1" "${2:-}"
  pl_display_up "${3:-}"
  pl_prefix_up
  # A server left over from an earlier run may belong to another display: start afresh.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  # In the foreground: wineserver returns once its socket is ready (run in the background, a test
  # could start first and launch a server of its own that holds ctest's output pipe open). Then
  # one program boots the prefix's services, so that they too keep no pipe of the caller.
  wineserver -p >/dev/null 2>&1 || true
  wine cmd /c exit >/dev/null 2>&1 </dev/null || true
}

# Installs what is missing, builds BUILD_DIR and brings up Wine with the prefix PREFIX_NAME.
pl_prepare() {
  local scripts
  scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  "$scripts/setup.sh"
  "$scripts/build.sh"
  pl_wine_up "$BUILD_DIR" "${1:-}" "${2:-}"
}

pl_wine_down() {
  wineserver -k 2>/dev/null || true
  if [ -n "${PL_XVFB_PID:-}" ]; then kill "$PL_XVFB_PID" 2>/dev/null || true; fi
}
