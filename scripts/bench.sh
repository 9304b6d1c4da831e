#!/usr/bin/env bash
# Builds everything and runs the benchmark under Wine in Xvfb; prints each
# figure beside its target, then the wineserver requests of each measured
# operation, glass and plain. Arguments go to the benchmark (--quick: fewer
# samples); --requests-only skips the timed figures, --no-requests the
# count of requests, --detail lists the kinds of requests glass adds. Exit code 1 when a figure misses its target.
set -euo pipefail
. "$(dirname "$0")/common.sh"

timed=1
counted=1
detail=""
args=()
for arg in "$@"; do
  case "$arg" in
    --requests-only) timed="" ;;
    --no-requests) counted="" ;;
    --detail) detail=--detail ;;
    *) args+=("$arg") ;;
  esac
done

prepare_headless
bench="$BUILD_DIR/bench/glassbench.exe"
[ -f "$bench" ] || die "benchmark not built: $bench"
status=0
if [ -n "$timed" ]; then
  wine "$bench" ${args[@]+"${args[@]}"} || status=$?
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
  wine "$bench" --requests >/dev/null 2>&1 8>&- 9>&- || log "the request count run failed"
  wineserver -k >/dev/null 2>&1 || true
  wait "$counter" || true
)
rm -rf "$count_prefix"
exit "$status"
