# Shared set-up of the README commands: packages, build, a private Wine
# prefix, a persistent wineserver and an X server, all stopped on exit.
# Source it; do not run it.

VITRELLE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${VITRELLE_BUILD_DIR:-$VITRELLE_ROOT/build}
PACKAGES="mingw-w64 wine wine64 fonts-wine xvfb cmake make googletest python3 clang git"

# Wine's own faces (Tahoma, MS Sans Serif, System, ...), from fonts-wine;
# the testbed copies them into its prefix (install_testbed_fonts).
WINE_FONTS_DIR=/usr/share/wine/fonts

log() { printf 'vitrelle: %s\n' "$*" >&2; }
die() { log "$*"; exit 1; }

missing_packages() {
  local missing=""
  command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing="$missing mingw-w64"
  command -v wine >/dev/null || missing="$missing wine"
  [ -x /usr/lib/wine/wine64 ] || missing="$missing wine64"
  [ -f "$WINE_FONTS_DIR/tahoma.ttf" ] || missing="$missing fonts-wine"
  command -v Xvfb >/dev/null || missing="$missing xvfb"
  command -v cmake >/dev/null || missing="$missing cmake"
  command -v make >/dev/null || missing="$missing make"
  [ -f /usr/src/googletest/CMakeLists.txt ] || missing="$missing googletest"
  command -v python3 >/dev/null || missing="$missing python3"
  command -v clang >/dev/null || missing="$missing clang"
  command -v git >/dev/null || missing="$missing git"
  echo "$missing"
}

ensure_packages() {
  local missing
  missing=$(missing_packages)
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    log "missing Debian packages:$missing"
    log "install them with:"
    log "  sudo apt-get update && sudo apt-get install -y --no-install-recommends $PACKAGES"
    exit 1
  fi
  log "installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >/dev/null || die "apt-get update failed"
  apt-get install -y -q --no-install-recommends $PACKAGES >/dev/null || die "apt-get install failed"
  [ -z "$(missing_packages)" ] || die "still missing after install:$(missing_packages)"
}

build_project() {
  cmake -S "$VITRELLE_ROOT" -B "$BUILD_DIR" \
    -DCMAKE_TOOLCHAIN_FILE="$VITRELLE_ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >"$BUILD_DIR/configure.log" 2>&1 \
    || { cat "$BUILD_DIR/configure.log" >&2; die "configure failed"; }
  cmake --build "$BUILD_DIR" -j"$(nproc)" >"$BUILD_DIR/build.log" 2>&1 \
    || { grep -E -B2 -A8 'error|Error' "$BUILD_DIR/build.log" | head -120 >&2; die "build failed (full log: $BUILD_DIR/build.log)"; }
}

# The system DPI of the run (VITRELLE_DPI, 96 to 192). Wine reads the
# prefix's LogPixels when a process starts, and every program of a prefix
# sees it, so each DPI other than 96 has a prefix of its own
# (wineprefix-dpiN): a run at 192 never changes what runs at 96 see.
VITRELLE_DPI=${VITRELLE_DPI:-96}

# Checks a DPI given on a command line; prints it back.
valid_dpi() {
  case "$1" in
    '' | *[!0-9]*) return 1 ;;
  esac
  [ "$1" -ge 96 ] && [ "$1" -le 192 ] || return 1
  echo "$1"
}

# The testbed's fonts (docs/testbed.md, "Fonts"): "pinned", the default,
# copies Wine's own faces into the prefix and stops the run unless the dialog
# font is that Tahoma; "host" is for experiments only: a prefix of its own
# (wineprefix-hostfonts) without those faces, every dialog font from the
# host's, and no check.
VITRELLE_FONTS=${VITRELLE_FONTS:-pinned}

# Wine: a private prefix, no crash debugger, no Mono or Gecko prompts.
setup_wine_env() {
  valid_dpi "$VITRELLE_DPI" >/dev/null || die "DPI $VITRELLE_DPI is not between 96 and 192"
  case "$VITRELLE_FONTS" in
    pinned | host) ;;
    *) die "VITRELLE_FONTS is \"$VITRELLE_FONTS\"; it is \"pinned\" (the default) or \"host\"" ;;
  esac
  local suffix=""
  [ "$VITRELLE_DPI" = 96 ] || suffix="-dpi$VITRELLE_DPI"
  [ "$VITRELLE_FONTS" = pinned ] || suffix="$suffix-hostfonts"
  export WINEPREFIX="$BUILD_DIR/wineprefix$suffix"
  WINE_SETUP_LOCK="$BUILD_DIR/wine-setup$suffix.lock"
  WINE_USERS_LOCK="$BUILD_DIR/wine-users$suffix.lock"
  export WINEARCH=win64
  export WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d${VITRELLE_DLLOVERRIDES:+;$VITRELLE_DLLOVERRIDES}"
  export WINE=wine
  export XENVIRONMENT="$VITRELLE_ROOT/scripts/testbed.Xresources"
}

STARTED_XVFB_PID=""
STARTED_WINESERVER=""
WINE_IN_USE=""

# Runs of these scripts from one checkout share its prefix and wineserver,
# so that previews and tests run side by side. Each run holds a shared lock
# on "wine-users.lock" while it uses Wine; setting the prefix up and
# stopping its server happen under the exclusive "wine-setup.lock". A run
# stops the server only if it started it, and only once no other run uses
# it: when others still do, a waiter in the background stops it after the
# last of them. Locks are on descriptors 8 and 9, closed for every program
# that may outlive the run (the server, Wine's own services).
# The lock files (one pair per prefix) are named by setup_wine_env.

# Stops the server when no run uses it; 1 when one still does.
stop_wineserver_if_unused() {
  (
    exec 8>&- 9>&-
    exec 8>>"$WINE_SETUP_LOCK" 9>>"$WINE_USERS_LOCK"
    flock -x 8
    flock -n -x 9 || exit 1
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
  )
}

cleanup_started() {
  release_desktop
  if [ -n "$WINE_IN_USE" ]; then
    flock -u 8 || true
    flock -u 9 || true
    exec 8>&- 9>&-
  fi
  if [ -n "$STARTED_WINESERVER" ] && ! stop_wineserver_if_unused; then
    log "the wineserver stays for the other runs of this checkout; it stops after the last"
    ( until stop_wineserver_if_unused; do sleep 2; done ) </dev/null >/dev/null 2>&1 8>&- 9>&- &
    disown $! 2>/dev/null || true
  fi
  if [ -n "$STARTED_XVFB_PID" ]; then
    kill "$STARTED_XVFB_PID" >/dev/null 2>&1 || true
    wait "$STARTED_XVFB_PID" 2>/dev/null || true
  fi
}

start_xvfb() {
  local n
  for n in $(seq 91 199); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 5600x5040x24 -nolisten tcp >/dev/null 2>&1 &
    STARTED_XVFB_PID=$!
    local i
    for i in $(seq 1 50); do
      # VITRELLE_XVFB tells the scripts that the tests run (scripts/dpiprefix.sh)
      # that the display is Xvfb.
      [ -e "/tmp/.X11-unix/X$n" ] && { export DISPLAY=":$n" VITRELLE_XVFB=1; return 0; }
      kill -0 "$STARTED_XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    STARTED_XVFB_PID=""
  done
  die "could not start Xvfb"
}

# Uses the user's display when asked to and one is there; Xvfb otherwise.
ensure_display() {
  if [ "${1:-}" = "user" ] && [ -n "${DISPLAY:-}" ]; then
    return 0
  fi
  start_xvfb
}

start_wine() {
  mkdir -p "$BUILD_DIR"
  exec 8>>"$WINE_SETUP_LOCK" 9>>"$WINE_USERS_LOCK"
  flock -x 8
  flock -s 9
  WINE_IN_USE=1
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    log "creating the Wine prefix in $WINEPREFIX"
    wineboot --init >/dev/null 2>&1 8>&- 9>&- || die "wineboot failed"
    # wineboot's own server lingers; a persistent one can start only after it.
    wineserver -w >/dev/null 2>&1 || true
  fi
  # Fails (exit 2) when a server for this prefix is already running: it is
  # another run's, and this run must not stop it.
  if wineserver -p >/dev/null 2>&1 </dev/null 8>&- 9>&-; then
    STARTED_WINESERVER=1
  fi
  # Crash debugger off in the prefix too.
  wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f >/dev/null 2>&1 8>&- 9>&- || true
  if declare -F install_standins >/dev/null; then install_standins 8>&- 9>&-; fi
  if [ "$VITRELLE_FONTS" = pinned ] && declare -F install_testbed_fonts >/dev/null; then install_testbed_fonts 8>&- 9>&-; fi
  set_prefix_dpi 8>&- 9>&-
  hold_desktop
  flock -u 8
  if [ "$VITRELLE_FONTS" = host ]; then
    log "font pinning off (VITRELLE_FONTS=host): the dialog fonts of $WINEPREFIX are the host's"
    return 0
  fi
  # The check knows the base units at 96 DPI; the other prefixes get the same faces.
  if [ "$VITRELLE_DPI" = 96 ] && declare -F check_testbed_fonts >/dev/null; then check_testbed_fonts 8>&- 9>&-; fi
}

# Wine starts the desktop process (explorer.exe /desktop) for the first
# program that needs a desktop and ends it a second after the last one has
# gone; it keeps that program's standard error, so ctest (or a command
# substitution) would wait for it: a second for every test run while no
# other program was up. vitrelle-desktop holds the desktop (one holder a
# display) until the run releases it or the wineserver ends; the desktop
# process is then started from here, with its output going nowhere.
DESKTOP_HOLDER=""

hold_desktop() {
  local tool="$BUILD_DIR/testtools/desktop/vitrelle-desktop.exe" answer=""
  [ -f "$tool" ] || return 0
  exec 7< <(exec wine "$tool" hold "$DISPLAY" </dev/null 2>/dev/null 8>&- 9>&-)
  read -r -t 60 -u 7 answer || true
  exec 7<&-
  case "$answer" in
    ready*) DESKTOP_HOLDER=1 ;;
    held*) ;;
    *) log "the desktop holder did not start; each test program may wait a second for the desktop to end" ;;
  esac
}

# Releases the holder this run started (with "any", whichever holds the
# display: the DPI prefixes' holders outlive the fixture that started them).
release_desktop() {
  local tool="$BUILD_DIR/testtools/desktop/vitrelle-desktop.exe"
  [ -n "$DESKTOP_HOLDER" ] || [ "${1:-}" = any ] || return 0
  [ -f "$tool" ] || return 0
  wine "$tool" release "$DISPLAY" </dev/null >/dev/null 2>&1 8>&- 9>&- || true
  DESKTOP_HOLDER=""
}

# Runs "$@" (a command or a function) with Wine in the prefix of DPI $1, set
# up as start_wine sets a prefix up, with a wineserver of its own that stops
# after it; the display and the run's own prefix are left as they are.
run_at_dpi() {
  (
    VITRELLE_DPI=$1
    shift
    STARTED_XVFB_PID="" STARTED_WINESERVER="" WINE_IN_USE=""
    setup_wine_env
    trap cleanup_started EXIT
    start_wine
    "$@"
  )
}

# The prefix's system DPI (HKCU\Control Panel\Desktop\LogPixels), written
# only when it changes (a stamp file in the prefix).
set_prefix_dpi() {
  local stamp="$WINEPREFIX/.vitrelle-dpi"
  [ "$(cat "$stamp" 2>/dev/null)" = "$VITRELLE_DPI" ] && return 0
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$VITRELLE_DPI" /f >/dev/null 2>&1 \
    || die "cannot set the prefix's DPI"
  echo "$VITRELLE_DPI" >"$stamp"
}

# What every headless command needs before it runs a program: packages, the
# build, the Wine environment, Xvfb and the wineserver (stopped on exit).
prepare_headless() {
  ensure_packages
  mkdir -p "$BUILD_DIR"
  build_project
  setup_wine_env
  trap cleanup_started EXIT
  ensure_display xvfb
  start_wine
}

# The testbed's installation into the prefix (install_standins, used by
# start_wine) and its screenshot helpers.
if [ -f "$VITRELLE_ROOT/scripts/standins.sh" ]; then . "$VITRELLE_ROOT/scripts/standins.sh"; fi
