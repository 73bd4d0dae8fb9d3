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

# The removal bench recycles thousands of files: give it a Trash of its own,
# removed afterwards, so it neither meets nor leaves files in the tests' one.
trash="$BUILD/bench-engines-trash"
rm -rf "$trash" && mkdir -p "$trash"
status=0
XDG_DATA_HOME="$trash" "${pin[@]}" wine "$BUILD/tests/scanfiles_bench.exe" "$files" || status=$?
rm -rf "$trash"
"${pin[@]}" wine "$BUILD/bench/memopt_bench.exe" "$megabytes" "$runs" || status=$?
# The generated tree of 100,000 files goes with its prefix.
end_session
rm -rf "$WINEPREFIX"
exit $status
