#!/usr/bin/env bash
# Installation monitor benchmark: snapshot and analysis of a generated tree
# (files in a tenth as many folders, a quarter as many registry keys with three
# values each) against a bare walk of the same folders and keys, at several
# sizes, in a throwaway prefix. The tree is generated once, inside the prefix's
# C: drive. The whole Wine session, wineserver included, is pinned to one core
# so that runs are comparable.
#   scripts/bench-uninstall.sh [RUNS] [FILES...]     (default: 5 50000 200000)
# e.g. scripts/bench-uninstall.sh 3 5000 20000 for a quick look (about a minute).
set -euo pipefail
source "$(dirname "$0")/env.sh"
runs="${1:-5}"
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(50000 200000)

"$ROOT/scripts/deps.sh"
build_and_stage
pin=()
command -v taskset >/dev/null 2>&1 && pin=(taskset -c 1)
throwaway_session bench-uninstall-prefix "${pin[@]}"

status=0
"${pin[@]}" wine "$BUILD/bench/uninstall_bench.exe" "$runs" "${sizes[@]}" || status=$?
# The generated tree (hundreds of thousands of files) goes with its prefix.
end_session
rm -rf "$WINEPREFIX"
exit $status
