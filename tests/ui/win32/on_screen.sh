#!/usr/bin/env bash
# Runs a Windows test program under wine on its own virtual screen, with a
# window manager: windows are minimised, restored and activated there as on
# a desktop.
#
#   on_screen.sh [--screen WxH] [--dpi "N..."] program.exe [arguments...]
#
# --dpi runs the program once for each display scale named (96, 120, 144,
# 192; 96 unless told), set as the prefix's LogPixels, which wine reads when
# a program starts; the program finds it in ZORVANE_TEST_DPI. --screen sizes
# the screen (1280x800 unless told): a window 192 DPI makes twice as large
# needs more room.
set -euo pipefail
screen=1280x800
scales=96
while [ $# -gt 0 ]; do
  case "$1" in
    --screen) screen=$2; shift 2 ;;
    --dpi) scales=$2; shift 2 ;;
    *) break ;;
  esac
done
if [ -z "${ZORVANE_ON_SCREEN:-}" ]; then
  ZORVANE_ON_SCREEN=1 exec xvfb-run -a -s "-screen 0 ${screen}x24" "$0" --dpi "$scales" "$@"
fi
openbox >/dev/null 2>&1 &
window_manager=$!
trap 'kill "$window_manager" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
# A wine prefix of its own: the shared one's server, warmed up for the other
# tests before any screen existed, keeps a desktop without a display, where no
# window can be made. Its server goes with the screen. The tests that use it
# take turns (RESOURCE_LOCK), since the scale is the prefix's.
repo=$(cd "$(dirname "$0")/../../.." && pwd)
export ZORVANE_WINEPREFIX=$repo/build/wine-prefix-screen
trap 'kill "$window_manager" 2>/dev/null || true; "$repo/tools/wine-run.sh" --stop-server' EXIT
status=0
for dpi in $scales; do
  "$repo/tools/wine-run.sh" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
    /d "$dpi" /f >/dev/null 2>&1
  [ "$scales" = 96 ] || echo "--- at $dpi DPI"
  ZORVANE_TEST_DPI=$dpi "$repo/tools/wine-run.sh" "$@" || status=$?
done
exit "$status"
