#!/usr/bin/env bash
# Processor time of the memory programs, with the whole Wine session (wineserver
# included) pinned to one core:
# - tidemarkcp idling over SECONDS with "Refresh" 1, 50 and 1000 ms;
# - traylet idling over SECONDS with automatic emptying of the recycle bins off and on;
# - the tray's one-second handler alone, off against on (tdmk_tick_bench).
# Wine answers GetProcessTimes for other processes with zeros, so the time is
# read from the host: the program's own Linux process and the session's
# wineserver (which serves the timers), from /proc, over the same SECONDS.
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

copy="$WINEPREFIX/drive_c/tdmk-bench"
rm -rf "$copy"
cp -a "$BUILD/stage/tdmk" "$copy"
hz="$(getconf CLK_TCK)"

# The Linux process of this session whose command line holds $1.
session_pid() {
  local p
  for p in /proc/[0-9]*; do
    tr '\0' '\n' <"$p/cmdline" 2>/dev/null | grep -qF -- "$1" || continue
    tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    basename "$p"
    return 0
  done
  return 1
}
# User + system clock ticks of a process.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

set_option() {
  python3 - "$copy/tidemarkpro.ini" "$1" "$2" <<'PY'
import configparser, sys
path, key, value = sys.argv[1:]
ini = configparser.ConfigParser(interpolation=None)
ini.optionxform = str
ini.read(path)
ini['Options'][key] = value
with open(path, 'w') as f:
    ini.write(f, space_around_delimiters=False)
PY
}

measure() {  # PROGRAM KEY VALUE
  set_option "$2" "$3"
  "${pin[@]}" wine "C:\\tdmk-bench\\$1" >/dev/null 2>&1 &
  local launcher=$! pid server
  sleep 5  # start-up is not part of the figure
  pid="$(session_pid "$1")"
  server="$(session_pid wineserver)"
  local p0 s0 p1 s1
  p0="$(ticks "$pid")"
  s0="$(ticks "$server")"
  sleep "$seconds"
  p1="$(ticks "$pid")"
  s1="$(ticks "$server")"
  echo "$1 $2=$3 over $seconds s: program $(( (p1 - p0) * 1000 / hz )) ms, wineserver $(( (s1 - s0) * 1000 / hz )) ms of processor time"
  "${pin[@]}" wine taskkill /im "$1" >/dev/null 2>&1 || true  # asks the window to close
  wait "$launcher" || true
}

for refresh in 1 50 1000; do measure tidemarkcp.exe Refresh "$refresh"; done
for auto in 0 1; do measure traylet.exe RecycleAuto "$auto"; done
"${pin[@]}" wine "$BUILD/bench/tdmk_tick_bench.exe" 200 7
