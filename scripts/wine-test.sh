#!/usr/bin/env bash
# CTest's emulator: runs one test executable under Wine in the test prefix.
# scripts/test.sh prepares the prefix and the display; this only fills in defaults.
here="$(cd "$(dirname "$0")" && pwd)"
export WINEARCH=win32 WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEPREFIX="${WINEPREFIX:-$here/../build/test-prefix}"
exec wine "$@"
