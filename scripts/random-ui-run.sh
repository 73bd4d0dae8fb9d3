#!/usr/bin/env bash
# One seeded random run of the staged kelvane, in a Wine prefix of its own
# whose only drive is C: (the run removes whatever kelvane offers to remove).
#   scripts/random-ui-run.sh SEED SECONDS [REPLAY_LOG]
# The action log is kept as $BUILD/random-ui-SEED.log; the prefix is kept
# after a failure ($BUILD/random-prefix-SEED) for a look, removed otherwise.
set -uo pipefail
source "$(dirname "$0")/env.sh"

seed="${1:-1}"
seconds="${2:-30}"
replay="${3:-}"
log="$BUILD/random-ui-$seed.log"

make_prefix "$BUILD/wine-template"
export WINEPREFIX="$BUILD/random-prefix-$seed"
WINEPREFIX="$WINEPREFIX" wineserver -k >/dev/null 2>&1 || true
rm -rf "$WINEPREFIX"
cp -a "$BUILD/wine-template" "$WINEPREFIX"
# No drive but C:: nothing outside the prefix can be reached, let alone removed.
for drive in "$WINEPREFIX"/dosdevices/*; do
  case "$(basename "$drive")" in
    c:) ;;
    *) rm -f "$drive" ;;
  esac
done
export XDG_DATA_HOME="$WINEPREFIX/xdg-data" XDG_CONFIG_HOME="$WINEPREFIX/xdg-config"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
ensure_display

dest="$WINEPREFIX/drive_c/random"
mkdir -p "$dest"
cp -a "$STAGE/kelv" "$dest/kelv"
cp "$BUILD/tests/random_driver.exe" "$dest/"
args=(--kelvane 'C:\random\kelv\kelvane.exe' --log 'C:\random\actions.log' --seed "$seed" --seconds "$seconds")
if [ -n "$replay" ]; then
  cp "$replay" "$dest/replay.log"
  args+=(--replay 'C:\random\replay.log')
fi

wineserver -p </dev/null >/dev/null 2>&1
wine 'C:\random\random_driver.exe' "${args[@]}" </dev/null
rc=$?
cp "$dest/actions.log" "$log" 2>/dev/null || true
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
if [ "$rc" -eq 0 ]; then
  rm -rf "$WINEPREFIX"
else
  echo "random run failed (seed $seed): log $log, prefix kept at $WINEPREFIX" >&2
fi
[ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
exit "$rc"
