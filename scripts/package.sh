#!/usr/bin/env bash
# Installs what is missing, builds, and makes the suite's setup program
# (build/<product>-<version>-setup.exe) with makensis from installer/suite.nsi.
set -euo pipefail
source "$(dirname "$0")/env.sh"

"$ROOT/scripts/deps.sh"
build_and_stage
cmake --build "$BUILD" --target setup >"$BUILD/setup.log" 2>&1 || { cat "$BUILD/setup.log" >&2; exit 1; }
ls -l "$BUILD"/*-setup.exe
