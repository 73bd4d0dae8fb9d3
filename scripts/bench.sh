#!/usr/bin/env bash
# Start-up benchmark: process start to visible main window, kelvane against a
# minimal window program, in a throwaway test prefix. The whole Wine session,
# wineserver included, is pinned to one core so that runs are comparable.
#   scripts/bench.sh [RUNS]
set -euo pipefail
source "$(dirname "$0")/env.sh"
runs="${1:-15}"

"$ROOT/scripts/deps.sh"
build_and_stage
make_prefix "$BUILD/wine-template"
export WINEPREFIX="$BUILD/bench-prefix"
wineserver -k >/dev/null 2>&1 || true
rm -rf "$WINEPREFIX"
cp -a "$BUILD/wine-template" "$WINEPREFIX"
ensure_display
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT

work="$BUILD/bench-run"
rm -rf "$work" && mkdir -p "$work"
cp -r "$STAGE/kelv" "$work/kelv"
cp "$BUILD/bench/minimal_window.exe" "$work/"
pin=(taskset -c 1)
command -v taskset >/dev/null 2>&1 || pin=()
"${pin[@]}" wineserver -p </dev/null >/dev/null 2>&1
"${pin[@]}" wine cmd /c exit </dev/null >/dev/null 2>&1 || true
"${pin[@]}" wine "$BUILD/bench/startup_bench.exe" "Z:${work//\//\\}\\kelv\\kelvane.exe" \
  "Z:${work//\//\\}\\minimal_window.exe" "$runs"
