#!/usr/bin/env bash
# The junk-file search and removal, and the memory freeing engine, each against
# the least work it must do, in one Wine session pinned to one core.
#   scripts/bench-engines.sh [REMOVAL_FILES] [MEGABYTES] [RUNS]
set -euo pipefail
source "$(dirname "$0")/env.sh"
files="${1:-2000}"
megabytes="${2:-256}"
runs="${3:-15}"

"$ROOT/scripts/deps.sh"
build_and_stage
pin=()
command -v taskset >/dev/null 2>&1 && pin=(taskset -c 1)
throwaway_session bench-engines-prefix "${pin[@]}"

"${pin[@]}" wine "$BUILD/tests/scanfiles_bench.exe" "$files"
"${pin[@]}" wine "$BUILD/bench/memopt_bench.exe" "$megabytes" "$runs"
