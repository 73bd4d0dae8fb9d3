#!/usr/bin/env bash
# The long random run: builds and stages, then drives kelvane at random for
# SECONDS (default 600) with each seed (default 1 2 3), one prefix per run.
#   scripts/random-ui.sh [SECONDS] [SEED...]
set -uo pipefail
source "$(dirname "$0")/env.sh"
seconds="${1:-600}"
shift || true
seeds=("$@")
[ "${#seeds[@]}" -eq 0 ] && seeds=(1 2 3)

"$ROOT/scripts/deps.sh"
build_and_stage || exit 1
failed=0
for seed in "${seeds[@]}"; do
  echo "seed $seed: $seconds s"
  if "$ROOT/scripts/random-ui-run.sh" "$seed" "$seconds" >"$BUILD/random-ui-$seed.out" 2>&1; then
    echo "seed $seed: survived ($(wc -l <"$BUILD/random-ui-$seed.log") actions logged)"
  else
    echo "seed $seed: FAILED, see $BUILD/random-ui-$seed.log"
    tail -5 "$BUILD/random-ui-$seed.log" 2>/dev/null
    failed=1
  fi
done
exit "$failed"
