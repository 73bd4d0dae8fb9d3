# Sourced by the other scripts: project paths and the Wine/X environment.
# Never touches the user's own ~/.wine.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD:-$ROOT/build}"
STAGE="$BUILD/stage"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# make_prefix DIR: a 32-bit prefix reporting Windows XP, created once.
make_prefix() {
  local dir
  dir="$(realpath -m "$1")"
  if [ ! -f "$dir/.ready-3" ]; then
    rm -rf "$dir"
    mkdir -p "$(dirname "$dir")"
    echo "prefix: creating $dir" >&2
    WINEPREFIX="$dir" wineboot -i >/dev/null 2>&1 || true
    WINEPREFIX="$dir" wine winecfg -v winxp >/dev/null 2>&1
    # Every program runs inside a Wine virtual desktop: windows get their frames
    # without a window manager, and closing a window does not wait for one.
    WINEPREFIX="$dir" wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    WINEPREFIX="$dir" wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
    WINEPREFIX="$dir" wineserver -w
    unlink_home_folders "$dir"
    # This Wine build does not find its own Marlett font, so caption buttons
    # show letters: put it where the Windows fonts live. (Its Tahoma is left
    # out: with it, "MS Shell Dlg" is measured in one face and drawn in another.)
    cp /usr/share/wine/fonts/marlett.ttf "$dir/drive_c/windows/Fonts/" 2>/dev/null || true
    touch "$dir/.ready-3"
  fi
}

# unlink_home_folders DIR: a fresh prefix links Desktop, Documents, Downloads,
# Music, Pictures, Videos, AppData\Roaming\Microsoft\Windows\Templates (and
# whatever a later Wine adds) to the host's home folder. Scans and deletions in
# the prefix must never reach the host: every symbolic link under drive_c that
# names a folder becomes a real empty folder, any other link is removed.
unlink_home_folders() {
  local link
  find "$1/drive_c" -type l -print0 | while IFS= read -r -d '' link; do
    if [ -d "$link" ]; then
      rm -f "$link" && mkdir -p "$link"
    else
      rm -f "$link"
    fi
  done
}

# ensure_display: starts Xvfb on a free display when there is no X display.
XVFB_PID=""
ensure_display() {
  if [ -n "${DISPLAY:-}" ]; then return 0; fi
  local n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$n"
  for _ in $(seq 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && return 0
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  echo "display: Xvfb did not start on :$n" >&2
  return 1
}

# build_and_stage: configure (once), build and stage the installation folder.
build_and_stage() {
  if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" \
      -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  if ! cmake --build "$BUILD" -j"$(nproc)" >"$BUILD/build.log" 2>&1; then
    cat "$BUILD/build.log" >&2
    return 1
  fi
  grep -i -E 'warning|error' "$BUILD/build.log" >&2 || true
  rm -rf "$STAGE"
  # Installed as shipped: without the symbol tables and debugging sections the
  # static runtime libraries bring in (kelvane.exe 2.7 MB instead of 4 MB),
  # which the loader would otherwise read at every start.
  cmake --install "$BUILD" --prefix "$STAGE" --strip >/dev/null
}

# throwaway_session NAME [PIN...]: a fresh prefix $BUILD/NAME copied from the
# template, an X display, and a running Wine session (server and background
# services) that ends with the script. PIN is a command prefix such as
# "taskset -c 1" that every Wine process of the session inherits.
throwaway_session() {
  local name="$1"
  shift
  make_prefix "$BUILD/wine-template"
  export WINEPREFIX="$BUILD/$name"
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
  cp -a "$BUILD/wine-template" "$WINEPREFIX"
  # Files sent to the Recycle Bin land in the build tree, not in the user's trash.
  export XDG_DATA_HOME="$BUILD/xdg-data"
  # Wine writes menu entries for new shortcuts there: keep them out of the host's home.
  export XDG_CONFIG_HOME="$BUILD/xdg-config"
  # Wine makes the Trash folder but not its parent; without it every recycle
  # is a plain deletion.
  mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
  ensure_display
  trap end_session EXIT
  # Start the server and the background services detached from our pipes: a
  # service that inherits a test's output pipe would keep ctest waiting.
  "$@" wineserver -p </dev/null >/dev/null 2>&1
  "$@" wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  # Open the virtual desktop once: its first start writes Wine's own
  # "Temporary System Parameters" keys, which would otherwise appear in the
  # middle of whichever test first opens a window.
  "$@" wine rundll32 user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1 || true
}

end_session() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
}
