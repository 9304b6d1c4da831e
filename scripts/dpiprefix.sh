#!/usr/bin/env bash
# The Wine prefix of one system DPI for the tests that run at it (a ctest
# fixture; the display and Wine settings come from scripts/test.sh).
#   dpiprefix.sh start DPI   creates the prefix when missing, installs the
#                            stand-ins, sets its DPI and starts its wineserver
#   dpiprefix.sh stop DPI    releases its desktop and stops that wineserver
#                            once no run uses it
set -euo pipefail
. "$(dirname "$0")/common.sh"

[ $# -eq 2 ] || die "usage: scripts/dpiprefix.sh start|stop DPI"
VITRELLE_DPI=$(valid_dpi "$2") || die "DPI $2 is not between 96 and 192"
setup_wine_env
case "$1" in
  start) start_wine ;;
  stop)
    release_desktop any
    stop_wineserver_if_unused || log "the wineserver of $WINEPREFIX stays for another run" ;;
  *) die "usage: scripts/dpiprefix.sh start|stop DPI" ;;
esac
