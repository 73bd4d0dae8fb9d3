#!/usr/bin/env bash
# Processor time of the memory programs, with the whole Wine session (wineserver
# included) pinned to one core:
# - tidemarkcp idling over SECONDS with "Refresh" 1, 50 and 1000 ms;
# - traylet idling over SECONDS with automatic emptying of the recycle bins off and on;
# - the tray's one-second handler alone, off against on (tdmk_tick_bench).
# The programs run from a copy of the staged tdmk\ folder inside the prefix.
#   bench/tdmk_bench.sh [SECONDS]
set -euo pipefail
source "$(dirname "$0")/../scripts/env.sh"
seconds="${1:-30}"

"$ROOT/scripts/deps.sh"
build_and_stage
pin=()
command -v taskset >/dev/null 2>&1 && pin=(taskset -c 1)
throwaway_session bench-tdmk-prefix "${pin[@]}"

rm -rf "$WINEPREFIX/drive_c/tdmk-bench"
cp -a "$BUILD/stage/tdmk" "$WINEPREFIX/drive_c/tdmk-bench"
folder='C:\tdmk-bench'
for refresh in 1 50 1000; do
  "${pin[@]}" wine "$BUILD/bench/tdmk_cpu_bench.exe" "$folder" tidemarkcp.exe Refresh "$refresh" "$seconds"
done
for auto in 0 1; do
  "${pin[@]}" wine "$BUILD/bench/tdmk_cpu_bench.exe" "$folder" traylet.exe RecycleAuto "$auto" "$seconds"
done
"${pin[@]}" wine "$BUILD/bench/tdmk_tick_bench.exe" 200 7
