#!/usr/bin/env bash
# Console report benchmark: kelvanec's report against kelvane's report command
# (tests/cli/report_bench.cpp), in a throwaway prefix removed afterwards. The
# whole Wine session, wineserver included, is pinned to one core.
#   scripts/bench-cli.sh [RUNS]
set -euo pipefail
source "$(dirname "$0")/env.sh"
runs="${1:-7}"

"$ROOT/scripts/deps.sh"
build_and_stage
pin=()
command -v taskset >/dev/null 2>&1 && pin=(taskset -c 1)
throwaway_session bench-cli-prefix "${pin[@]}"
export SUITE_SOURCE_DIR="$ROOT" SUITE_STAGE_DIR="$STAGE" SUITE_BUILD_DIR="$BUILD"
status=0
KC_BENCH_RUNS="$runs" "${pin[@]}" wine "$BUILD/tests/cli_report_bench.exe" || status=$?
end_session
rm -rf "$WINEPREFIX"
exit $status
