#!/usr/bin/env bash
# The real Zorvane on a virtual screen (Xvfb with openbox and trayer) against
# our local quote service, with page 1 a huge page file in each shape a page
# file may take (page_load_bench --write), beside an empty page 1:
#   - shown: from the start of the process until the main window is shown;
#   - memory: resident and peak MB of the process 2 s later, and beyond the
#     empty page's;
#   - probes: the window pinged as a window manager does, every 250 ms for
#     5 s while it runs: how many were answered within 1 s, how many never,
#     the longest wait;
#   - next, previous: the wait of a ping sent right after a click on 下一页,
#     then on 上一页 (each saves the page shown and loads the other);
#   - Esc: from Esc on the main window until the closing question shows;
#   - bytes: whether page 1, saved on closing, holds what it held (the shapes
#     with a page layout) or the empty page (the others).
# Goals: at most 150 MB beyond the empty page; shown, and every answer,
# within 1 s.
#
# With --windows, the program is Zorvane.exe (build/windows/app/Zorvane.exe
# unless named) under wine, in a wine prefix of its own; memory is then that
# of the wine process the program runs in. The page files, the quote service
# and the window probe are the Linux build's.
#
#   bench/huge_page_desktop_bench.sh [BUILD_DIR] [MiB]    (build/default, 50)
#   bench/huge_page_desktop_bench.sh --windows [ZORVANE_EXE] [MiB]
set -euo pipefail
cd "$(dirname "$0")/.."
windows_exe=""
if [ "${1:-}" = --windows ]; then
  windows_exe=${2:-build/windows/app/Zorvane.exe}
  build=build/default
  mib=${3:-50}
else
  build=${1:-build/default}
  mib=${2:-50}
fi

if [ -z "${ZORVANE_BENCH_INSIDE:-}" ]; then
  cmake --build "$build" --target zorvane zorvane-quote-service window_probe page_load_bench \
    >/dev/null
  ZORVANE_BENCH_INSIDE=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

source "$(dirname "$0")/../tools/virtual_desktop.sh"
start_desktop "$build/tools/quote_service/zorvane-quote-service"

pages="$work/program/Zorvane配置文件"
mkdir -p "$pages"
if [ -n "$windows_exe" ]; then
  wine_run="$PWD/tools/wine-run.sh"
  # A prefix whose server starts on this screen: one started without a
  # screen can make no window.
  export ZORVANE_WINEPREFIX=$PWD/build/wine-prefix-bench
  "$wine_run" --start-server
  trap 'desktop_cleanup; "$wine_run" --stop-server' EXIT
  cp "$windows_exe" "$work/program/Zorvane.exe"
  start_program() { "$wine_run" "$work/program/Zorvane.exe" >/dev/null 2>&1 & }
else
  cp "$build/app/zorvane" "$work/program/zorvane"
  start_program() { "$work/program/zorvane" >/dev/null 2>&1 & }
fi

# Waits up to SECONDS for a command to succeed; gives the ms it took, or "none".
time_until() { # seconds command...
  local start end
  start=$(now_ms)
  end=$((start + $1 * 1000))
  shift
  while (($(now_ms) < end)); do
    if "$@" >/dev/null 2>&1; then
      echo $(($(now_ms) - start))
      return 0
    fi
    sleep 0.02
  done
  echo none
}

status_mb() { awk -v f="$2:" '$1 == f {printf "%.1f", $2 / 1024}' "/proc/$1/status"; }

# How long the window takes to answer a ping sent right after a click at the
# client point x y of the main window: the click's handler runs first; ">10000"
# when no answer came within 10 s.
click_answer_ms() { # window x y
  xdotool mousemove --window "$1" "$2" "$3" click 1
  read -r _ _ _ never longest < <("$build/bench/window_probe" "$1" 0.05)
  if [ "$never" != 0 ]; then echo ">10000"; else awk -v s="$longest" 'BEGIN {printf "%d", s * 1000}'; fi
}

printf '%-16s %6s %8s %9s %8s %8s %11s %8s %8s %8s %8s %s\n' "page file 1.ini" MiB "shown ms" \
  "resident" "+beyond" "peak MB" "probes" "longest" "next ms" "prev ms" "Esc ms" bytes
empty_resident=""
for shape in "empty page" "one field" "24 fields" "invalid GBK" "no bars" "bars only"; do
  "$build/bench/page_load_bench" --write "$shape" "$mib" "$pages/1.ini"
  case "$shape" in
    "one field" | "24 fields" | "invalid GBK") cp "$pages/1.ini" "$work/expected.ini" ;;
    *) "$build/bench/page_load_bench" --write "empty page" 0 "$work/expected.ini" ;;
  esac
  size=$(awk -v b="$(stat -c %s "$pages/1.ini")" 'BEGIN {printf "%.1f", b / 1048576}')
  rm -f "$pages/2.ini"

  start_program
  program=$!
  shown=$(time_until 180 shown "$program" '^Zorvane$')
  if [ "$shown" = none ]; then
    printf '%-16s %6s %8s %9s   (no window within 180 s)\n' "$shape" "$size" none \
      "$(status_mb "$program" VmRSS)"
    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
    continue
  fi
  main=$(xdotool search --onlyvisible --name '^Zorvane$' | head -n1)
  sleep 2
  resident=$(status_mb "$program" VmRSS)
  peak=$(status_mb "$program" VmHWM)
  [ -n "$empty_resident" ] || empty_resident=$resident
  beyond=$(awk -v r="$resident" -v e="$empty_resident" 'BEGIN {printf "%.1f", r - e}')
  read -r sent within _ never longest < <("$build/bench/window_probe" "$main" 5)
  activate "$main" || { echo "the main window never took the focus" >&2; exit 1; }
  next=$(click_answer_ms "$main" 304 348)
  previous=$(click_answer_ms "$main" 304 300)
  activate "$main" || { echo "the main window never took the focus" >&2; exit 1; }
  xdotool key Escape
  esc=$(time_until 60 message_box_shown "$program")
  # No on the closing question ends the program.
  xdotool key alt+n 2>/dev/null || true
  ends_with_exit_code_zero "$program" 30 || kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  bytes=LOST
  cmp -s "$pages/1.ini" "$work/expected.ini" && bytes=kept
  printf '%-16s %6s %8s %9s %8s %8s %11s %8.2f %8s %8s %8s %s\n' "$shape" "$size" "$shown" \
    "$resident" "$beyond" "$peak" "$within/$sent/$never" "$longest" "$next" "$previous" "$esc" \
    "$bytes"
done
echo "resident, peak: MB of the process 2 s after the window showed; +beyond: more than the empty page's"
echo "probes: of the pings sent every 250 ms over 5 s, answered within 1 s / sent / never answered"
echo "  (10 s more given); longest: the longest wait of those answered, s"
echo "next, prev: the wait of a ping sent right after a click on 下一页, then on 上一页"
