#!/usr/bin/env bash
# Builds everything and runs every test under Wine in Xvfb.
set -euo pipefail
. "$(dirname "$0")/common.sh"

prepare_headless
ctest --test-dir "$BUILD_DIR" -j"${VITRELLE_TEST_JOBS:-$(nproc)}" --output-on-failure --timeout 300 "$@"
