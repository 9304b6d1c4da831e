#!/usr/bin/env bash
# The main job.
#   scripts/run.sh                     on the user's display: the demo, to click
#                                      through; without one: the glass gallery
#                                      (the four demo dialogs with composition
#                                      on and off, and index.html), paths printed
#   scripts/run.sh MODULE DIALOG-ID    that dialog of any .exe or .dll on glass:
#                                      shown on the display, or without one its
#                                      snapshot saved and its path printed
#   scripts/run.sh MODULE --all        every dialog of the module pictured, a
#                                      progress line each, and one page for the
#                                      module (always in Xvfb)
#   --backdrop glass|mica|mica-alt|acrylic, --mode light|dark (with a MODULE):
#                                      the dialog on that backdrop in that mode,
#                                      on Windows 11 as the testbed draws it;
#                                      pictures named MODULE-ID-BACKDROP-MODE.png
#   --rtl (with a MODULE)              the dialog mirrored, as in a right-to-left
#                                      language (WS_EX_LAYOUTRTL added to its
#                                      template); pictures named MODULE-ID-rtl-...
#   --dpi N with any of these          the run at a system DPI of N (96 to 192),
#                                      in the prefix of that DPI; pictures and
#                                      pages named by it (-dpiN); the default
#                                      prefix is left as it is
# MODULE is a path on this machine or a Windows path (C:\windows\system32\...).
# Exit codes: the preview's own (0 shown, 2 no such module, 3 no such dialog,
# 4 cannot be created, 5 unknown window class); 1 a bad command line or a
# failed run (build, Wine, a picture); with --all, 6 when some dialogs could
# not be pictured.
set -euo pipefail
. "$(dirname "$0")/common.sh"

usage() {
  log "usage: scripts/run.sh [--dpi N] [MODULE DIALOG-ID | MODULE --all] [--backdrop glass|mica|mica-alt|acrylic] [--mode light|dark] [--rtl]"
  exit 1
}
# --dpi N (96 to 192): this run in the prefix of that DPI, pictures named by it.
# --backdrop, --mode and --rtl: the look asked for a MODULE's dialog.
# Anywhere on the line; the rest stays positional.
args=()
look=()
mirror=()
while [ $# -gt 0 ]; do
  case "$1" in
    --dpi) [ $# -ge 2 ] && VITRELLE_DPI=$(valid_dpi "$2") || usage; shift 2 ;;
    --backdrop)
      case "${2:-}" in glass | mica | mica-alt | acrylic) ;; *) usage ;; esac
      look+=(--backdrop "$2"); shift 2 ;;
    --mode)
      case "${2:-}" in light | dark) ;; *) usage ;; esac
      look+=(--mode "$2"); shift 2 ;;
    --rtl) mirror=(--rtl); shift ;;
    *) args+=("$1"); shift ;;
  esac
done
set -- ${args[@]+"${args[@]}"}
[ $# -eq 0 ] || [ $# -eq 2 ] || usage
[ ${#look[@]} -eq 0 ] && [ ${#mirror[@]} -eq 0 ] || [ $# -eq 2 ] || usage

GALLERY_DIR=${VITRELLE_GALLERY_DIR:-$BUILD_DIR/gallery}

# A module argument as Wine sees it: Windows paths and bare names (found on
# Wine's search path) as they are, files of this machine through winepath.
module_for_wine() {
  local m="$1"
  case "$m" in
    [A-Za-z]:\\* | [A-Za-z]:/* | \\\\*) echo "$m"; return 0 ;;
  esac
  if [ -e "$m" ]; then
    winepath -w "$(realpath "$m")" 2>/dev/null || die "cannot hand $m to Wine"
    return 0
  fi
  case "$m" in
    */*) log "module not found: $m"; exit 2 ;;
  esac
  echo "$m"
}

# The tools print Windows paths; these are the same files here.
print_unix_paths() {
  local line
  while IFS= read -r line; do
    line=${line%$'\r'}
    [ -n "$line" ] || continue
    winepath -u "$line" 2>/dev/null || echo "$line"
  done
}

ensure_packages
mkdir -p "$BUILD_DIR"
build_project
setup_wine_env
trap cleanup_started EXIT

preview="$BUILD_DIR/preview/vitrelle-preview.exe"
gallery="$BUILD_DIR/testtools/gallery/vitrelle-gallery.exe"

# Runs a Windows tool whose output names files, prints them as paths here,
# and exits with the tool's own exit code.
run_tool() {
  local status=0
  wine "$@" | print_unix_paths || status=${PIPESTATUS[0]}
  exit "$status"
}

if [ -n "${DISPLAY:-}" ] && [ "${2:-}" != "--all" ]; then
  ensure_display user
  start_wine
  if [ $# -eq 2 ]; then
    module=$(module_for_wine "$1")
    status=0
    VITRELLE_TESTBED_BUILD=${look[0]+22621} wine "$preview" ${look[@]+"${look[@]}"} ${mirror[@]+"${mirror[@]}"} \
      "$module" "$2" || status=$?
    exit "$status"
  fi
  wine "$BUILD_DIR/demo/vitrelle.exe"
  exit 0
fi

ensure_display xvfb
start_wine
[ -f "$gallery" ] || die "gallery tool not built: $gallery"
mkdir -p "$GALLERY_DIR"
out=$(winepath -w "$GALLERY_DIR" 2>/dev/null) || die "cannot hand $GALLERY_DIR to Wine"
if [ $# -eq 2 ]; then
  module=$(module_for_wine "$1")
  if [ "$2" = "--all" ]; then
    log "every dialog of $1:"
    run_tool "$gallery" --preview "$(winepath -w "$preview")" --out "$out" ${look[@]+"${look[@]}"} ${mirror[@]+"${mirror[@]}"} --all -- "$module"
  fi
  run_tool "$gallery" --preview "$(winepath -w "$preview")" --out "$out" ${look[@]+"${look[@]}"} ${mirror[@]+"${mirror[@]}"} -- "$module" "$2"
fi

# The main dialog alone, named by the DPI of the prefix it runs in.
gallery_main_dialog() {
  wine "$gallery" --demo "$(winepath -w "$BUILD_DIR/demo/vitrelle.exe")" --out "$out" --main-only | print_unix_paths
}

# Pictures at a DPI other than 96 are named by it (main-dpi144-glass.png).
suffix=""
[ "$VITRELLE_DPI" = 96 ] || suffix="-dpi$VITRELLE_DPI"
rm -f "$GALLERY_DIR"/{main,monthcal,richedit,mixed,newclasses}$suffix-{glass,plain}.png "$GALLERY_DIR/index$suffix.html" \
  "$GALLERY_DIR"/{main,monthcal,richedit,mixed,newclasses}$suffix-{glass,mica,mica-alt,acrylic}-{light,dark}.png
if [ "$VITRELLE_DPI" = 96 ]; then
  # The page also shows the main dialog at 150 % and 200 %.
  rm -f "$GALLERY_DIR"/main-dpi{144,192}-{glass,plain}.png
  for dpi in 144 192; do
    run_at_dpi "$dpi" gallery_main_dialog || die "the gallery at $dpi DPI failed"
  done
fi
wine "$gallery" --demo "$(winepath -w "$BUILD_DIR/demo/vitrelle.exe")" --out "$out" | print_unix_paths \
  || die "the gallery failed"
log "gallery: open $GALLERY_DIR/index$suffix.html"
