#!/usr/bin/env bash
# Registry benchmark: the scan of rows 0, 1 and 10 against a bare breadth-first
# walk with one file probe per distinct path, and removal with undo against bare
# exports, on keys generated in a throwaway prefix. The whole Wine session,
# wineserver included, is pinned to one core so that runs are comparable.
#   scripts/bench-registry.sh [KEYS] [RUNS] [REMOVALS]
set -euo pipefail
source "$(dirname "$0")/env.sh"
keys="${1:-150000}"
runs="${2:-5}"
removals="${3:-20}"

"$ROOT/scripts/deps.sh"
build_and_stage
pin=()
command -v taskset >/dev/null 2>&1 && pin=(taskset -c 1)
throwaway_session bench-registry-prefix "${pin[@]}"

"${pin[@]}" wine "$BUILD/bench/scanreg_bench.exe" "$keys" "$runs" "$removals"
