#!/usr/bin/env bash
# Builds everything and runs the benchmark under Wine in Xvfb; prints each
# figure beside its target. Arguments go to the benchmark (--quick: fewer
# samples). Exit code 1 when a figure misses its target.
set -euo pipefail
. "$(dirname "$0")/common.sh"

prepare_headless
bench="$BUILD_DIR/bench/glassbench.exe"
[ -f "$bench" ] || die "benchmark not built: $bench"
wine "$bench" "$@"
