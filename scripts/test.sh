#!/usr/bin/env bash
# Builds everything and runs every test under Wine in Xvfb.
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
ctest --test-dir "$BUILD_DIR" -j"${VITRELLE_TEST_JOBS:-$(nproc)}" --output-on-failure --timeout 300 "$@"
