#!/usr/bin/env bash
# Installs what is missing, builds, stages and runs every test under Wine.
# Exits non-zero when anything fails. Extra arguments go to ctest (e.g. -R shell).
set -euo pipefail
source "$(dirname "$0")/env.sh"

"$ROOT/scripts/deps.sh"
build_and_stage

# A throwaway prefix for this run, copied from a template made once.
make_prefix "$BUILD/wine-template"
export WINEPREFIX="$BUILD/test-prefix"
wineserver -k >/dev/null 2>&1 || true
rm -rf "$WINEPREFIX"
cp -a "$BUILD/wine-template" "$WINEPREFIX"

# Files the tests send to the Recycle Bin land in the build tree, not in the
# user's own trash.
export XDG_DATA_HOME="$BUILD/xdg-data"
ensure_display
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT
# Start the server and Wine's background services now, detached from ctest's
# pipes: a service that inherits a test's output pipe would keep ctest waiting.
wineserver -p </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1 || true

cd "$BUILD"
ctest --output-on-failure "$@"
