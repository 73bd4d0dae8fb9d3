#!/usr/bin/env bash
# Installs what is missing, builds, stages and runs every test under Wine in a
# throwaway prefix. Exits non-zero when anything fails. Extra arguments go to
# ctest (e.g. -R shell_tests).
set -euo pipefail
source "$(dirname "$0")/env.sh"

"$ROOT/scripts/deps.sh"
build_and_stage
throwaway_session test-prefix

cd "$BUILD"
# A test that hangs fails after 15 minutes instead of holding the whole run.
ctest --output-on-failure --timeout 900 "$@"
