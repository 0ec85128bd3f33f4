#!/usr/bin/env bash
# Runs a Windows test program under wine on its own virtual screen, with a
# window manager: windows are minimised, restored and activated there as on
# a desktop.   on_screen.sh program.exe [arguments...]
set -euo pipefail
if [ -z "${ZORVANE_ON_SCREEN:-}" ]; then
  ZORVANE_ON_SCREEN=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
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
# window can be made. Its server goes with the screen.
repo=$(cd "$(dirname "$0")/../../.." && pwd)
export ZORVANE_WINEPREFIX=$repo/build/wine-prefix-screen
trap 'kill "$window_manager" 2>/dev/null || true; "$repo/tools/wine-run.sh" --stop-server' EXIT
status=0
"$repo/tools/wine-run.sh" "$@" || status=$?
exit "$status"
