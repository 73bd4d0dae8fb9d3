#!/usr/bin/env bash
# Installs what is missing, builds, stages the installation folder and starts
# kelvane in the project's own Wine prefix (.wineprefix, never ~/.wine).
# Without an X display it starts Xvfb with a Wine virtual desktop, waits for the
# main window, saves a screenshot and prints where everything is.
set -euo pipefail
source "$(dirname "$0")/env.sh"

"$ROOT/scripts/deps.sh"
build_and_stage
export WINEPREFIX="$ROOT/.wineprefix"
make_prefix "$WINEPREFIX"

exe="$STAGE/kelv/kelvane.exe"
if [ -n "${DISPLAY:-}" ]; then
  echo "Starting $exe on $DISPLAY"
  exec wine "$exe" "$@"
fi

ensure_display
shot="$BUILD/kelvane.png"
setsid wine explorer /desktop=Kelvane,1024x768 "$exe" "$@" </dev/null >/dev/null 2>&1 &
if ! wine "$BUILD/bench/wait_window.exe" 60 Kelvane; then
  echo "kelvane's main window did not appear; the screenshot shows what is there" >&2
fi
import -window root "$shot"
cat <<TXT
kelvane is running headless on DISPLAY=$DISPLAY (Xvfb pid $XVFB_PID, prefix $WINEPREFIX).
Screenshot of its main window: $shot
Installation folder: $STAGE
Stop it with: WINEPREFIX=$WINEPREFIX wineserver -k; kill $XVFB_PID
TXT
