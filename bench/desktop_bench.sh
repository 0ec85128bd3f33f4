#!/usr/bin/env bash
# Start-up, CPU and memory of the real Zorvane on a virtual screen (Xvfb with
# openbox and trayer), against our local quote service:
#   - start-up: from the start of the process until both windows are shown,
#     the median of nine starts, beside the same figure for a bare Qt window,
#     the two taking turns after an uncounted first start of each;
#   - CPU (share of one core) and resident memory over 60 s of running with
#     eight holdings on page 1.
# Goals: start-up within 1.5 times the bare window's, under 1 % of one core,
# at most 38 MB.
#
#   bench/desktop_bench.sh [BUILD_DIR] [SECONDS]    (build/default, 60)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
seconds=${2:-60}

if [ -z "${ZORVANE_BENCH_INSIDE:-}" ]; then
  cmake --build "$build" --target zorvane zorvane-quote-service qt_window_baseline window_watch \
    >/dev/null
  ZORVANE_BENCH_INSIDE=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

source "$(dirname "$0")/../tools/virtual_desktop.sh"

start_desktop "$build/tools/quote_service/zorvane-quote-service"

# A portable copy with eight holdings on page 1.
mkdir -p "$work/program/Zorvane配置文件"
cp "$build/app/zorvane" "$work/program/zorvane"
printf '\r\n|%s|' "600000|600036|600519|601318|000001|000002|000858|300750|100|200|300|400|500|600|700|800|10|20|30|40|5|6|7|8" \
  >"$work/program/Zorvane配置文件/1.ini"

# Start-up in milliseconds of: command title [floating]. The windows are
# watched for by one process asking the X server every 2 ms
# (bench/window_watch.cpp).
start_once() {
  local command=$1 title=$2 extra=${3:-} start pid
  start=$(now_ms)
  "$command" >/dev/null 2>&1 &
  pid=$!
  "$build/bench/window_watch" 10 "$title" ${extra:+"$pid"} ||
    { echo "no window from $command" >&2; exit 1; }
  echo $(($(now_ms) - start))
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  sleep 0.3
}

time_starts_in_turns "$build/bench/qt_window_baseline" "$work/program/zorvane"

# Steady running: CPU ticks and resident memory of the process.
"$work/program/zorvane" >/dev/null 2>&1 &
program=$!
desktop_pids+=($program)
wait_for shown "$program" '^Zorvane$' floating
sleep 5
ticks() { awk '{print $14 + $15}' "/proc/$program/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep "$seconds"
after=$(ticks)
rss_kb=$(awk '/^VmRSS/ {print $2}' "/proc/$program/status")
peak_kb=$(awk '/^VmHWM/ {print $2}' "/proc/$program/status")
# Most of the resident pages are shared libraries and the CJK font; the
# proportional share counts each shared page once across its users.
pss_kb=$(awk '/^Pss:/ {print $2}' "/proc/$program/smaps_rollup")
# Where the resident pages lie: the largest files mapped, and the rest. The
# last step reads all of its input: a head that stopped early would end sort
# with SIGPIPE, which pipefail turns into a silent end of the benchmark.
largest=$(awk '/^[0-9a-f]+-[0-9a-f]+ / {name = $6 == "" ? "[anonymous]" : $6}
               /^Rss:/ {kb[name] += $2}
               END {for (n in kb) printf "%d %s\n", kb[n], n}' "/proc/$program/smaps" |
  sort -rn | awk 'NR <= 8 {n = split($2, part, "/"); printf "  %6.1f MB  %s\n", $1 / 1024, part[n]}')

awk -v b="$baseline_ms" -v z="$zorvane_ms" -v t=$((after - before)) -v hz="$hz" -v s="$seconds" \
  -v rss="$rss_kb" -v peak="$peak_kb" -v pss="$pss_kb" 'BEGIN {
  cpu = 100 * t / hz / s
  printf "start-up to both windows shown: %d ms (bare Qt window: %d ms, ratio %.2f; goal 1.5)\n", z, b, z / b
  printf "CPU over %d s with eight holdings: %.2f %% of one core (goal 1 %%)\n", s, cpu
  printf "resident memory: %.1f MB, peak %.1f MB, proportional %.1f MB (goal 38 MB)\n", rss / 1024, peak / 1024, pss / 1024
}'
echo "largest resident parts:"
echo "$largest"
