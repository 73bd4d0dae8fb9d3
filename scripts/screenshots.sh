#!/usr/bin/env bash
# Takes the README's pictures from the staged build under Xvfb: kelvane's six
# pages, the hub, the memory optimizer and the tray menu, into docs/*.png.
# Run it again whenever a page changes. Uses its own prefix
# (build/shots-prefix) and display; never the user's ~/.wine.
set -euo pipefail
source "$(dirname "$0")/env.sh"

"$ROOT/scripts/deps.sh"
build_and_stage
cmake --build "$BUILD" --target shot_window >/dev/null
unset DISPLAY
throwaway_session shots-prefix
tool="$BUILD/docs/shot_window.exe"
out="$ROOT/docs"

# shot NAME CLASS EXE [ARGS...]: starts EXE in a virtual desktop, waits for
# its window of CLASS and saves the window as docs/NAME.png.
shot() {
  local name="$1" cls="$2" exe="$3"
  shift 3
  local mode=""
  if [ "$cls" = "TidemarkProWndClass" ]; then mode=menu; fi
  # The prefix runs every program in its 1024x768 virtual desktop.
  setsid wine "$exe" "$@" </dev/null >/dev/null 2>&1 &
  local rect
  if ! rect=$(wine "$tool" "$cls" 60 $mode 2>/dev/null | tr -d '\r'); then
    echo "screenshots: no window of class $cls for $name" >&2
    wineserver -k >/dev/null 2>&1 || true
    return 1
  fi
  read -r x y w h <<<"$rect"
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out/$name.png"
  echo "docs/$name.png (${w}x${h})"
  # End the programs and the desktop before the next picture.
  wineserver -k >/dev/null 2>&1 || true
  sleep 1
  wineserver -p </dev/null >/dev/null 2>&1
}

kelv="$STAGE/kelv/kelvane.exe"
shot kelvane-maininfo KelvaneWndClass "$kelv"
shot kelvane-cleanuninstaller KelvaneWndClass "$kelv" 0
shot kelvane-scanfiles KelvaneWndClass "$kelv" 1
shot kelvane-scanregistry KelvaneWndClass "$kelv" 2
shot kelvane-startup KelvaneWndClass "$kelv" 3
shot kelvane-tweakui KelvaneWndClass "$kelv" 4
shot ombrell OMBRELLClass "$STAGE/ombrell.exe"
shot tidemarkcp Lumbra "$STAGE/tdmk/tidemarkcp.exe"
shot traylet-menu TidemarkProWndClass "$STAGE/tdmk/traylet.exe"
