#!/usr/bin/env bash
# Builds everything and runs every test under Wine in Xvfb.
set -euo pipefail
. "$(dirname "$0")/common.sh"

# What each ctest test's attempts said, from the log of a run: a line
# "rerun<TAB>TEST<TAB>NAMES" for a test that failed and then passed when run
# again, and "failed<TAB>TEST<TAB>NAMES" for one that failed at its last
# attempt. A ctest test is a process that runs a group of GoogleTest tests;
# NAMES are the GoogleTest tests that failed in that attempt (and, for a
# rerun, passed in the last), "NAME (did not finish)" for one that was
# running when the process ended or was stopped. A status line is
# "[K/N ]Test #I: TEST ....***Failed" (or Timeout, Exception, Not Run;
# "***Skipped" is no failure), followed by the output of the attempt.
attempt_results() {
  tr -d '\r' <"$1" | awk '
    function close_block() {
      if (current != "" && running != "") failed[current, n[current]] = failed[current, n[current]] SUBSEP running " (did not finish)"
      current = ""; running = ""
    }
    function names(list, test, last, only_passed,   parts, count, k, out, seen, x, bare) {
      count = split(list, parts, SUBSEP); out = ""
      for (k = 1; k <= count; k++) {
        x = parts[k]; bare = x; sub(/ \(did not finish\)$/, "", bare)
        if (x == "" || (x in seen)) continue
        if (only_passed && !((test, last, bare) in passed)) continue
        seen[x] = 1; out = out (out == "" ? "" : ", ") x
      }
      return out
    }
    /^ *([0-9]+\/[0-9]+ )?Test +#[0-9]+: / {
      close_block()
      line = $0; sub(/^[^#]*#[0-9]+: /, "", line); split(line, f, " "); current = f[1]
      n[current]++
      bad[current, n[current]] = ($0 ~ /\*\*\*(Failed|Timeout|Exception|Not Run)/ || $0 ~ / Not Run /)
      next
    }
    /^ +Start +[0-9]+: / || /^[0-9]+% tests passed/ { close_block(); next }
    current == "" { next }
    /^\[ RUN      \] / { running = $4; next }
    /^\[       OK \] / { passed[current, n[current], $4] = 1; running = ""; next }
    /^\[  FAILED  \] [A-Za-z_][^ ]*\./ {
      x = $4; sub(/,$/, "", x)
      failed[current, n[current]] = failed[current, n[current]] SUBSEP x; running = ""; next
    }
    END {
      close_block()
      for (t in n) {
        last = n[t]; first_bad = 0
        for (a = 1; a < last; a++) if (bad[t, a]) { first_bad = a; break }
        if (bad[t, last]) {
          if (first_bad) { r = names(failed[t, first_bad], t, last, 1); if (r != "") print "rerun\t" t "\t" r }
          print "failed\t" t "\t" names(failed[t, last], t, last, 0)
        } else if (first_bad) {
          print "rerun\t" t "\t" names(failed[t, first_bad], t, last, 0)
        }
      }
    }' | sort
}

# The tests that failed and then passed when run again: each is a defect
# (a test must not depend on luck), named after the run's summary, with the
# tests that failed at their last attempt.
report_reruns() {
  local results rerun failed
  results=$(attempt_results "$1")
  rerun=$(printf '%s\n' "$results" | sed -n 's/^rerun\t//p')
  failed=$(printf '%s\n' "$results" | sed -n 's/^failed\t//p')
  if [ -n "$failed" ]; then
    log "failed at the last attempt (process: tests):"
    report_lines "$failed"
  fi
  if [ -z "$rerun" ]; then
    log "reruns: none (no test failed and then passed when run again)"
    return 0
  fi
  log "=================================================================="
  log "reruns: $(printf '%s\n' "$rerun" | wc -l) test processes failed, then passed when run again; each is a defect (process: tests):"
  report_lines "$rerun"
  log "=================================================================="
}

# "TEST<TAB>NAMES" lines as "  TEST: NAMES" (TEST alone without names).
report_lines() {
  local test names
  while IFS=$'\t' read -r test names; do
    log "  $test${names:+: $names}"
  done <<<"$1"
}

# Wine's own error messages stay on for the test programs and their
# children (everything else of Wine's output stays off): a program that
# Wine ends before its main runs (exit code 1 within milliseconds, no output
# of its own, seen a few times in runs on many cores) then says why in the
# output ctest shows for a failed attempt.
export WINEDEBUG=${WINEDEBUG:--all,err+all}
prepare_headless
# A test that fails is run once more (both results stay in the output), so
# that one unlucky run does not fail the whole suite; the tests that needed
# it are listed at the end.
# As many jobs as processors, and at least four: many tests wait (for a
# child program, a paint, the desktop) and hold their slot meanwhile, and on
# two processors two jobs left them idle a fifth of the time.
log_file="$BUILD_DIR/ctest.log"
status=0
jobs=${VITRELLE_TEST_JOBS:-$(nproc)}
[ -n "${VITRELLE_TEST_JOBS:-}" ] || [ "$jobs" -ge 4 ] || jobs=4
ctest --test-dir "$BUILD_DIR" -j"$jobs" --output-on-failure --timeout 300 \
  --repeat until-pass:2 "$@" 2>&1 | tee "$log_file" || status=${PIPESTATUS[0]}
report_reruns "$log_file"
exit "$status"
