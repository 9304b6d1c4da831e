#!/usr/bin/env bash
# Builds everything and runs every test under Wine in Xvfb.
set -euo pipefail
. "$(dirname "$0")/common.sh"

prepare_headless
# A test that fails is run once more (both results stay in the output): now
# and then a Wine process dies before main when many start at once, with no
# output of its own.
ctest --test-dir "$BUILD_DIR" -j"${VITRELLE_TEST_JOBS:-$(nproc)}" --output-on-failure --timeout 300 \
  --repeat until-pass:2 "$@"
