#!/usr/bin/env bash
# Builds everything and runs the benchmark under Wine in Xvfb; prints each
# figure beside its target (the main dialog's repaint also at 192 DPI,
# against its ratio at 96), then the wineserver requests of each measured
# operation, glass and plain. Arguments go to the benchmark (--quick: fewer
# samples); --requests-only skips the timed figures, --no-requests the
# count of requests, --detail lists the kinds of requests glass adds. Exit code 1 when a figure misses its target.
set -euo pipefail
. "$(dirname "$0")/common.sh"

timed=1
counted=1
detail=""
args=()
only=()
previous=""
for arg in "$@"; do
  case "$arg" in
    --requests-only) timed="" ;;
    --no-requests) counted="" ;;
    --detail) detail=--detail ;;
    *) args+=("$arg") ;;
  esac
  # --only WORD limits the count of requests too.
  [ "$previous" = --only ] && only=(--only "$arg")
  previous=$arg
done

prepare_headless
bench="$BUILD_DIR/bench/glassbench.exe"
[ -f "$bench" ] || die "benchmark not built: $bench"
status=0
if [ -n "$timed" ]; then
  figures="$BUILD_DIR/bench-figures.txt"
  wine "$bench" ${args[@]+"${args[@]}"} | tee "$figures" || status=${PIPESTATUS[0]}
  # The main dialog's repaint once more at 192 DPI, in that DPI's prefix,
  # judged against its ratio at 96.
  ratio=$(sed -n 's/^main dialog repaint glass\/plain  *\([0-9.]*\)x.*/\1/p' "$figures" | head -n1)
  if [ -n "$ratio" ]; then
    run_at_dpi 192 wine "$bench" ${args[@]+"${args[@]}"} --only "main dialog" --against "$ratio" || status=1
  else
    log "no main dialog repaint figure at 96 DPI; not measured at 192"
  fi
fi

# The requests are counted in a copy of the prefix (hard links; Wine
# replaces the files it changes), so that its wineserver is this run's own
# and can trace every request; the tests' server is left alone.
[ -n "$counted" ] || exit "$status"
count_prefix="$BUILD_DIR/wineprefix-requests"
rm -rf "$count_prefix"
cp -al "$WINEPREFIX" "$count_prefix"
(
  export WINEPREFIX="$count_prefix"
  wineserver -f -d1 2>&1 >/dev/null 8>&- 9>&- | python3 "$VITRELLE_ROOT/bench/count_requests.py" $detail &
  counter=$!
  sleep 1
  wine "$bench" --requests ${only[@]+"${only[@]}"} >/dev/null 2>&1 8>&- 9>&- || log "the request count run failed"
  wineserver -k >/dev/null 2>&1 || true
  wait "$counter" || true
)
rm -rf "$count_prefix"
exit "$status"
