#!/usr/bin/env bash
# Start-up benchmark: process start to visible main window, kelvane against a
# minimal window program, in a throwaway prefix. The whole Wine session,
# wineserver included, is pinned to one core so that runs are comparable.
#   scripts/bench.sh [RUNS]
set -euo pipefail
source "$(dirname "$0")/env.sh"
runs="${1:-15}"

"$ROOT/scripts/deps.sh"
build_and_stage
pin=()
command -v taskset >/dev/null 2>&1 && pin=(taskset -c 1)
throwaway_session bench-prefix "${pin[@]}"

work="$BUILD/bench-run"
rm -rf "$work" && mkdir -p "$work"
cp -r "$STAGE/kelv" "$work/kelv"
cp "$BUILD/bench/minimal_window.exe" "$BUILD/bench/frame_window.exe" "$work/"
win="Z:${work//\//\\}"
"${pin[@]}" wine "$BUILD/bench/startup_bench.exe" "$win\\kelv\\kelvane.exe" "$win\\minimal_window.exe" "$runs" "$win\\frame_window.exe"
