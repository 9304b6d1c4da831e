# The testbed's stand-ins for what Wine lacks (dwmapi.dll, uxtheme.dll) and
# the main job's screenshots. Sourced by test.sh and run.sh after common.sh.

# Wine's own PE modules (the built-in dwmapi.dll and uxtheme.dll).
wine_builtin_dir() {
  local f
  for f in /usr/lib/x86_64-linux-gnu/wine/x86_64-windows /usr/lib/wine/x86_64-windows \
           /usr/lib64/wine/x86_64-windows /usr/local/lib/wine/x86_64-windows; do
    [ -f "$f/uxtheme.dll" ] && { echo "$f"; return 0; }
  done
  f=$(dpkg -L libwine 2>/dev/null | grep 'x86_64-windows/uxtheme.dll$' | head -n1)
  [ -n "$f" ] && { dirname "$f"; return 0; }
  return 1
}

# Copies $1 to $2 unless $2 already holds the same bytes.
install_if_changed() {
  if [ -f "$2" ] && cmp -s "$1" "$2"; then
    return 0
  fi
  cp -f "$1" "$2.tmp" && mv -f "$2.tmp" "$2" || die "cannot install $2"
}

# True when the prefix's saved registry holds the DLL overrides of $1.
overrides_saved() {
  local reg="$WINEPREFIX/user.reg" o
  [ -f "$reg" ] || return 1
  for o in ${1//;/ }; do
    case "${o%%=*}" in managed|displaymodes) continue ;; esac
    awk -v want="\"${o%%=*}\"=\"native,builtin\"" '
      /^\[/ { inside = index($0, "[Software\\\\Wine\\\\DllOverrides]") == 1 }
      inside && $0 == want { found = 1 }
      END { exit !found }' "$reg" || return 1
  done
}

# Installs each built stand-in into the prefix's system32 beside a renamed
# copy of the Wine module it completes, and makes Wine prefer it (n,b).
install_standins() {
  local system32="$WINEPREFIX/drive_c/windows/system32"
  local builtin overrides="" name
  builtin=$(wine_builtin_dir) || die "Wine's built-in modules not found"
  [ -d "$system32" ] || die "no system32 in $WINEPREFIX"
  for name in dwmapi uxtheme; do
    local built="$BUILD_DIR/standins/$name/$name.dll"
    [ -f "$built" ] || continue
    install_if_changed "$builtin/$name.dll" "$system32/${name}_wine.dll"
    install_if_changed "$built" "$system32/$name.dll"
    overrides="$overrides${overrides:+;}$name=n,b"
  done
  # Xvfb has no window manager, and Wine then waits two seconds for one to
  # withdraw every top-level window that is hidden or destroyed. Windows that
  # no window manager manages are destroyed at once; on the user's display
  # they stay managed.
  local managed=Y
  [ -n "${STARTED_XVFB_PID:-}${VITRELLE_XVFB:-}" ] && managed=N
  overrides="$overrides${overrides:+;}managed=$managed"
  # Xvfb's one RandR mode has no dot clock, so Wine reports its display at
  # 0 Hz, which no composed Windows desktop has. Without RandR and XVidMode
  # Wine keeps the same single mode at 60 Hz. The user's display keeps its
  # own modes and rate.
  local modes=Y
  [ -n "${STARTED_XVFB_PID:-}${VITRELLE_XVFB:-}" ] && modes=N
  overrides="$overrides;displaymodes=$modes"
  # The overrides live in the prefix's registry, not in WINEDLLOVERRIDES:
  # that variable would win over the per-program overrides that tests use
  # to make a module absent, and it cannot be changed for a child process.
  # The stamp alone is not trusted: a wineserver killed before it saved the
  # registry leaves the stamp without the settings, so the saved registry
  # must hold every override too.
  local stamp="$WINEPREFIX/.vitrelle-overrides"
  if [ "$(cat "$stamp" 2>/dev/null)" != "$overrides" ] || ! overrides_saved "$overrides"; then
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d "$managed" /f >/dev/null 2>&1 \
      || die "cannot set the X11 driver's Managed setting"
    local v
    for v in UseXRandR UseXVidMode; do
      wine reg add 'HKCU\Software\Wine\X11 Driver' /v "$v" /d "$modes" /f >/dev/null 2>&1 \
        || die "cannot set the X11 driver's $v setting"
    done
    local o
    for o in ${overrides//;/ }; do
      case "${o%%=*}" in managed|displaymodes) continue ;; esac
      wine reg add 'HKCU\Software\Wine\DllOverrides' /v "${o%%=*}" /d native,builtin /f >/dev/null 2>&1 \
        || die "cannot set the DLL override for ${o%%=*}"
    done
    echo "$overrides" >"$stamp"
  fi
}

# Wine's own faces in the prefix's Fonts folder, where Wine loads them for
# this prefix only: "MS Shell Dlg" and "MS Shell Dlg 2" then resolve to
# Tahoma, "MS Sans Serif" and the system font to Wine's bitmap faces, as on
# Windows, whatever fonts the host has (docs/testbed.md). Debian's Wine does
# not look for them where fonts-wine puts them.
install_testbed_fonts() {
  local fonts="$WINEPREFIX/drive_c/windows/Fonts" face
  [ -d "$WINE_FONTS_DIR" ] || die "no $WINE_FONTS_DIR: install the Debian package fonts-wine"
  mkdir -p "$fonts" || die "cannot make $fonts"
  for face in "$WINE_FONTS_DIR"/*.ttf "$WINE_FONTS_DIR"/*.fon; do
    if [ -f "$face" ]; then install_if_changed "$face" "$fonts/${face##*/}"; fi
  done
}

# Fails the run at once, before any picture, when a dialog in "MS Shell Dlg"
# 8 does not get the testbed's Tahoma with Windows' dialog base units.
check_testbed_fonts() {
  local tool="$BUILD_DIR/testtools/fontcheck/vitrelle-fontcheck.exe" table
  [ -f "$tool" ] || return 0
  if ! table=$(wine "$tool" --check 2>&1); then
    printf '%s\n' "$table" | tr -d '\r' >&2
    die "the prefix's dialog font is not the testbed's Tahoma (6x13 dialog base units); every picture and" \
        "layout would depend on the host's fonts. Install fonts-wine (it must hold $WINE_FONTS_DIR/tahoma.ttf)" \
        "and run again; the faces are copied into $WINEPREFIX/drive_c/windows/Fonts"
  fi
}

# Screenshots of the demo for the main job, written into $1, composed as the
# desktop shows glass: the main dialog with composition on and as it starts
# with composition off, and the three dialogs its buttons open. Needs the X
# server and Wine started.
take_screenshots() {
  local out="$1"
  local tool="$BUILD_DIR/testtools/snapshot/vitrelle-snapshot.exe"
  local demo="$BUILD_DIR/demo/vitrelle.exe"
  [ -f "$tool" ] || die "snapshot tool not built: $tool"
  [ -f "$demo" ] || die "demo not built: $demo"
  mkdir -p "$out"
  local shot name composition press failed=0
  # name|composition|button to press first
  for shot in "vitrelle-main|on|" "vitrelle-main-composition-off|off|" \
              "vitrelle-monthcal|on|MonthCal" "vitrelle-richedit|on|RichEdit" \
              "vitrelle-mixed|on|Mixed controls"; do
    IFS='|' read -r name composition press <<<"$shot"
    local args=(--out "$(winepath -w "$out/$name.png")" --composition "$composition")
    [ -n "$press" ] && args+=(--press "$press")
    if wine "$tool" "${args[@]}" -- "$(winepath -w "$demo")" >/dev/null; then
      log "screenshot: $out/$name.png"
      echo "$out/$name.png"
    else
      log "screenshot $name failed"
      failed=1
    fi
  done
  [ "$failed" = 0 ] || die "some screenshots failed"
}
