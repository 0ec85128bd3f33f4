#!/usr/bin/env bash
# Zorvane.exe under wine on a virtual screen (Xvfb with openbox and trayer),
# against our local quote service, beside a bare Win32 window started the
# same way (bench/win32_window_baseline.cpp):
#   - start-up: from the start of the process until both windows are shown,
#     the median of five starts, and its ratio to the bare window's;
#   - resident memory after a few seconds, and its ratio to the bare
#     window's (goal: at most 1.5);
#   - CPU (share of one core) over SECONDS of running with eight holdings
#     on page 1, beside the bare window's over the same time;
#   - the size of Zorvane.exe (goal: under 4 MB);
#   - where the memory beyond the bare window's goes: the mappings (DLLs,
#     fonts, anonymous memory, which holds the heaps and thread stacks)
#     whose resident size differs most between the two.
#
#   bench/windows_desktop_bench.sh ZORVANE_EXE BASELINE_EXE QUOTE_SERVICE [SECONDS]
set -euo pipefail
zorvane_exe=$1
baseline_exe=$2
service=$3
seconds=${4:-60}

if [ -z "${ZORVANE_BENCH_INSIDE:-}" ]; then
  ZORVANE_BENCH_INSIDE=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/tools/virtual_desktop.sh"
wine_run="$repo/tools/wine-run.sh"

start_desktop "$service"
"$wine_run" --start-server

# A portable copy with eight holdings on page 1.
mkdir -p "$work/program/Zorvane配置文件"
cp "$zorvane_exe" "$work/program/Zorvane.exe"
page_file_text 600000 600036 600519 601318 000001 000002 000858 300750 \
  100 200 300 400 500 600 700 800 10 20 30 40 5 6 7 8 >"$work/program/Zorvane配置文件/1.ini"

# shown (tools/virtual_desktop.sh) finds wine's X windows by the process id
# of the wine process, which wine-run.sh becomes.
stop() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
  sleep 0.5
}

# Median start-up in milliseconds of: program title [floating].
startup() {
  local program=$1 title=$2 extra=${3:-} times=() start pid
  for _ in 1 2 3 4 5; do
    start=$(now_ms)
    "$wine_run" "$program" >/dev/null 2>&1 &
    pid=$!
    wait_for shown "$pid" "$title" "$extra" || { echo "no window from $program" >&2; exit 1; }
    times+=($(($(now_ms) - start)))
    stop "$pid"
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 3p
}

baseline_ms=$(startup "$baseline_exe" '^baseline$')
zorvane_ms=$(startup "$work/program/Zorvane.exe" '^Zorvane$' floating)

# Steady running, both at once: CPU ticks and resident memory.
"$wine_run" "$baseline_exe" >/dev/null 2>&1 &
baseline=$!
"$wine_run" "$work/program/Zorvane.exe" >/dev/null 2>&1 &
program=$!
desktop_pids+=($baseline $program)
wait_for shown "$baseline" '^baseline$'
wait_for shown "$program" '^Zorvane$' floating
sleep 5
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
hz=$(getconf CLK_TCK)
program_before=$(ticks "$program")
baseline_before=$(ticks "$baseline")
sleep "$seconds"
program_ticks=$(($(ticks "$program") - program_before))
baseline_ticks=$(($(ticks "$baseline") - baseline_before))
program_kb=$(rss_kb "$program")
baseline_kb=$(rss_kb "$baseline")
# Resident kB by mapping name (a file's base name, or [anon], [heap], ...).
by_mapping() {
  awk '/^[0-9a-f]+-[0-9a-f]+ / { n = split($0, f, " "); name = (n >= 6) ? f[n] : "[anon]"
         sub(/.*\//, "", name) }
       /^Rss:/ { kb[name] += $2 }
       END { for (name in kb) print name, kb[name] }' "/proc/$1/smaps"
}
by_mapping "$program" >"$work/program.map"
by_mapping "$baseline" >"$work/baseline.map"
# The file as shipped in the zip: without its debugging symbols.
x86_64-w64-mingw32-strip -o "$work/shipped.exe" "$zorvane_exe"
size=$(stat -c %s "$work/shipped.exe")

awk -v b="$baseline_ms" -v z="$zorvane_ms" -v pt="$program_ticks" -v bt="$baseline_ticks" \
  -v hz="$hz" -v s="$seconds" -v pk="$program_kb" -v bk="$baseline_kb" -v size="$size" 'BEGIN {
  printf "start-up to both windows shown: %d ms (bare Win32 window: %d ms, ratio %.2f)\n", z, b, z / b
  printf "resident memory: %.1f MB (bare Win32 window: %.1f MB, ratio %.2f; goal at most 1.5)\n", pk / 1024, bk / 1024, pk / bk
  printf "CPU over %d s with eight holdings: %.2f %% of one core (bare Win32 window: %.2f %%)\n", s, 100 * pt / hz / s, 100 * bt / hz / s
  printf "Zorvane.exe as shipped (stripped): %.2f MB (goal under 4 MB)\n", size / 1048576
}'
echo "resident memory beyond the bare window's, largest first (kB):"
awk 'FNR == NR { base[$1] = $2; next } { d = $2 - base[$1]; if (d > 0) print d, $1 }' \
  "$work/baseline.map" "$work/program.map" | sort -rn | head -8 | awk '{ printf "  %6d  %s\n", $1, $2 }'
