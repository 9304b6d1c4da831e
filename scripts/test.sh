#!/usr/bin/env bash
# Builds everything and runs every test under Wine in Xvfb.
set -euo pipefail
. "$(dirname "$0")/common.sh"

# The tests that failed and then passed when run again: each is a defect
# (a test must not depend on luck), named after the run's summary.
report_reruns() {
  local log="$1" once final rerun
  # A failed attempt: "Test #N: NAME ....***Failed" (or Timeout, Exception,
  # Not Run); "***Skipped" is no failure.
  once=$(sed -n -E 's/^.*Test +#[0-9]+: ([^ ]+) .*\*\*\*(Failed|Timeout|Exception|Not Run).*$/\1/p' "$log" | sort -u)
  final=$(sed -n '/^The following tests FAILED:/,$ s/^[[:space:]]*[0-9][0-9]* - \([^ ]*\) (.*$/\1/p' "$log" | sort -u)
  rerun=$(comm -23 <(printf '%s\n' "$once" | sed '/^$/d') <(printf '%s\n' "$final" | sed '/^$/d'))
  if [ -z "$rerun" ]; then
    log "reruns: none (no test failed and then passed when run again)"
    return 0
  fi
  log "=================================================================="
  log "reruns: $(printf '%s\n' "$rerun" | wc -l) tests failed, then passed when run again; each is a defect:"
  local name
  while IFS= read -r name; do log "  $name"; done <<<"$rerun"
  log "=================================================================="
}

prepare_headless
# A test that fails is run once more (both results stay in the output), so
# that one unlucky run does not fail the whole suite; the tests that needed
# it are listed at the end.
log_file="$BUILD_DIR/ctest.log"
status=0
ctest --test-dir "$BUILD_DIR" -j"${VITRELLE_TEST_JOBS:-$(nproc)}" --output-on-failure --timeout 300 \
  --repeat until-pass:2 "$@" 2>&1 | tee "$log_file" || status=${PIPESTATUS[0]}
report_reruns "$log_file"
exit "$status"
