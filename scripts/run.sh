#!/usr/bin/env bash
# Builds the demo and runs it under Wine: on the user's display when there is
# one; otherwise under Xvfb, saving a screenshot whose path it prints.
set -euo pipefail
. "$(dirname "$0")/common.sh"
[ -f "$VITRELLE_ROOT/scripts/standins.sh" ] && . "$VITRELLE_ROOT/scripts/standins.sh"

ensure_packages
mkdir -p "$BUILD_DIR"
build_project
setup_wine_env
trap cleanup_started EXIT
if [ -n "${DISPLAY:-}" ]; then
  ensure_display user
  start_wine
  wine "$BUILD_DIR/demo/vitrelle.exe"
  exit 0
fi
ensure_display xvfb
start_wine
out="$BUILD_DIR/screenshots"
mkdir -p "$out"
if declare -F take_screenshots >/dev/null; then
  take_screenshots "$out"
else
  die "no screenshot tool built"
fi
