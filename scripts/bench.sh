#!/usr/bin/env bash
# Builds everything and runs the benchmark under Wine in Xvfb; prints each
# figure beside its target. Arguments go to the benchmark (--quick: fewer
# samples). Exit code 1 when a figure misses its target.
set -euo pipefail
. "$(dirname "$0")/common.sh"
[ -f "$VITRELLE_ROOT/scripts/standins.sh" ] && . "$VITRELLE_ROOT/scripts/standins.sh"

ensure_packages
mkdir -p "$BUILD_DIR"
build_project
setup_wine_env
trap cleanup_started EXIT
ensure_display xvfb
start_wine
bench="$BUILD_DIR/bench/glassbench.exe"
[ -f "$bench" ] || die "benchmark not built: $bench"
wine "$bench" "$@"
