#!/usr/bin/env bash
# Zorvane.exe under wine on a virtual screen (Xvfb with openbox and trayer),
# against our local quote service, beside a bare Win32 window with one
# button started the same way, with Zorvane.exe's manifest, so that both load
# the common controls 6 (bench/win32_window_baseline.cpp):
#   - start-up: from the start of the process until both windows are shown,
#     the median of nine starts, and its ratio to the bare window's; the two
#     take turns, after a first start of each that is not counted (wine's
#     first start after its server came up pays for what later ones find
#     ready), so that a passing load on the machine falls on both;
#   - resident memory after a few seconds, and its ratio to the bare
#     window's (goal: at most 1.5);
#   - CPU (share of one core) over SECONDS of running with eight holdings
#     on page 1, first with the main window shown and then with it hidden in
#     the tray, beside the bare window's over the same time and beside a
#     bare WinInet loop (bench/wininet_loop_baseline.cpp) that makes the
#     same quote requests at the same pace on one thread, against a quote
#     service of its own: the ratio to the loop's is what the program costs
#     beyond the platform's own exchanges (goal: at most 1.3); beside it the
#     same loop through our own quote path without a window, which shows
#     what our HTTP layers add to the bare calls; the requests each service
#     saw meanwhile show that all made as many. CPU time is the scheduler's
#     count for each thread, taken in windows of 5 s: the ratio over the
#     whole time, and the median, lowest and highest of the windows' ratios;
#   - the size of Zorvane.exe (goal: under 4 MB);
#   - where the memory beyond the bare window's goes: the mappings (DLLs,
#     fonts, anonymous memory, which holds the heaps and thread stacks)
#     whose resident size differs most between the two.
#
# The Windows programs come from a cross build with the benchmarks on, e.g.
# (and bench/window_watch.cpp from the Linux build in build/default)
#   cmake --preset windows -B build/windows-bench -DZORVANE_BUILD_BENCHMARKS=ON
#   cmake --build build/windows-bench --target zorvane win32_window_baseline \
#     wininet_loop_baseline
#
#   bench/windows_desktop_bench.sh ZORVANE_EXE BASELINE_EXE LOOP_EXE QUOTE_SERVICE [SECONDS]
set -euo pipefail
zorvane_exe=$1
baseline_exe=$2
loop_exe=$3
service=$4
seconds=${5:-60}

if [ -z "${ZORVANE_BENCH_INSIDE:-}" ]; then
  cmake --build "$(dirname "$0")/../build/default" --target window_watch >/dev/null
  ZORVANE_BENCH_INSIDE=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

repo=$(cd "$(dirname "$0")/.." && pwd)
window_watch="$repo/build/default/bench/window_watch"
source "$repo/tools/virtual_desktop.sh"
wine_run="$repo/tools/wine-run.sh"

start_desktop "$service" --request-log "$work/program-requests"
"$wine_run" --start-server
trap 'desktop_cleanup; "$wine_run" --stop-server' EXIT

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

# Start-up in milliseconds of: program title [floating]. The windows are
# watched for by one process asking the X server every 2 ms
# (bench/window_watch.cpp, from the Linux build).
start_once() {
  local program=$1 title=$2 extra=${3:-} start pid
  start=$(now_ms)
  "$wine_run" "$program" >/dev/null 2>&1 &
  pid=$!
  "$window_watch" 10 "$title" ${extra:+"$pid"} ||
    { echo "no window from $program" >&2; exit 1; }
  echo $(($(now_ms) - start))
  stop "$pid"
}

time_starts_in_turns "$baseline_exe" "$work/program/Zorvane.exe"

# A loop of the quote requests (bench/wininet_loop_baseline.cpp), asking a
# quote service of its own that logs them: its process id in loop_pid.
#   start_loop NAME [--through-client]
start_loop() {
  local name=$1
  shift
  "$service" --port 0 --request-log "$work/$name-requests" >"$work/$name-port" &
  desktop_pids+=($!)
  wait_for test -s "$work/$name-port" || { echo "no quote service for $name" >&2; exit 1; }
  # Page 1's eight holdings and the index strip's three indices.
  "$wine_run" "$loop_exe" "$@" 127.0.0.1 "$(head -n1 "$work/$name-port")" sh600000 sh600036 \
    sh600519 sh601318 sz000001 sz000002 sz000858 sz300750 sh000001 sz399001 sz399006 \
    >/dev/null 2>&1 &
  loop_pid=$!
  desktop_pids+=($loop_pid)
}

# Steady running, all at once: CPU ticks and resident memory.
"$wine_run" "$baseline_exe" >/dev/null 2>&1 &
baseline=$!
"$wine_run" "$work/program/Zorvane.exe" >/dev/null 2>&1 &
program=$!
desktop_pids+=($baseline $program)
start_loop loop
loop=$loop_pid
start_loop client --through-client
client=$loop_pid
wait_for shown "$baseline" '^baseline$'
wait_for shown "$program" '^Zorvane$' floating
sleep 5
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# CPU time in ns: the sum over the process's threads of the scheduler's own
# count. The kernel's ticks are 10 ms, and the bare loop takes only some
# twenty of them in 40 s. A thread that ended meanwhile takes its time along:
# a window in which a process's threads changed counts it in ticks instead.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%d\n", s}'; }
threads() { ls "/proc/$1/task" | sort | tr '\n' ' '; }
rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
requests() { wc -l <"$work/$1-requests" 2>/dev/null || echo 0; }
hz=$(getconf CLK_TCK)
# SECONDS is measured in windows of 5 s, all four programs at once: a burst
# of load from elsewhere on the machine falls within a few windows, whose
# ratios the median of the windows leaves out.
window_seconds=5
windows=$(((seconds + window_seconds - 1) / window_seconds))
# CPU ns and requests of each process over the windows of a phase, as
# cpu_ns_total[phase:name], window_ratios[phase:name] (to the bare loop's,
# one for each window) and asked[phase:name].
declare -A cpu_ns_total window_ratios asked measured_ms
measure() { # phase
  local name window started
  declare -A ns_before threads_before ticks_before requests_before spent
  for name in program loop client; do requests_before[$name]=$(requests $name); done
  for name in program baseline loop client; do cpu_ns_total[$1:$name]=0; done
  measured_ms[$1]=0
  for ((window = 0; window < windows; window++)); do
    for name in program baseline loop client; do
      threads_before[$name]=$(threads "${!name}")
      ns_before[$name]=$(cpu_ns "${!name}")
      ticks_before[$name]=$(ticks "${!name}")
    done
    started=$(now_ms)
    sleep "$window_seconds"
    measured_ms[$1]=$((measured_ms[$1] + $(now_ms) - started))
    for name in program baseline loop client; do
      if [ "$(threads "${!name}")" = "${threads_before[$name]}" ]; then
        spent[$name]=$(($(cpu_ns "${!name}") - ns_before[$name]))
      else
        spent[$name]=$((($(ticks "${!name}") - ticks_before[$name]) * 1000000000 / hz))
      fi
      cpu_ns_total[$1:$name]=$((cpu_ns_total[$1:$name] + spent[$name]))
    done
    for name in program client; do
      window_ratios[$1:$name]+="$(awk -v n="${spent[$name]}" -v l="${spent[loop]}" \
        'BEGIN { printf "%.2f", (l > 0 ? n / l : 0) }') "
    done
  done
  for name in program loop client; do
    asked[$1:$name]=$(($(requests $name) - requests_before[$name]))
  done
}
measure shown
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
# Then with the main window hidden in the tray, where a ticker spends its
# day: the quotes go on, only the floating window is painted.
xdotool windowminimize "$(xdotool search --all --onlyvisible --pid "$program" --name '^Zorvane$' | head -n1)"
main_hidden() { ! xdotool search --all --onlyvisible --pid "$program" --name '^Zorvane$' >/dev/null 2>&1; }
wait_for main_hidden || { echo "the main window did not hide" >&2; exit 1; }
sleep 2
measure hidden
# The file as shipped in the zip: without its debugging symbols.
x86_64-w64-mingw32-strip -o "$work/shipped.exe" "$zorvane_exe"
size=$(stat -c %s "$work/shipped.exe")

echo "start-up, each start (ms): bare Win32 window ${baseline_times[*]}; Zorvane.exe ${zorvane_times[*]}"
awk -v b="$baseline_ms" -v z="$zorvane_ms" -v hz="$hz" -v s="$seconds" -v pk="$program_kb" \
  -v bk="$baseline_kb" -v size="$size" 'BEGIN {
  printf "start-up to both windows shown: %d ms (bare Win32 window: %d ms, ratio %.2f; goal at most 1.5)\n", z, b, z / b
  printf "resident memory: %.1f MB (bare Win32 window: %.1f MB, ratio %.2f; goal at most 1.5)\n", pk / 1024, bk / 1024, pk / bk
}'
# The median, lowest and highest of the numbers given: "1.20 (1.05-1.41)".
spread() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {printf "%s (%s-%s)", a[int((NR + 1) / 2)], a[1], a[NR]}'; }
# The CPU lines of one phase: phase, what it is.
cpu_lines() {
  local p=$1
  # shellcheck disable=SC2086 # the ratios are words
  awk -v what="$2" -v pt="${cpu_ns_total[$p:program]}" -v bt="${cpu_ns_total[$p:baseline]}" \
    -v lt="${cpu_ns_total[$p:loop]}" -v ct="${cpu_ns_total[$p:client]}" -v pr="${asked[$p:program]}" \
    -v lr="${asked[$p:loop]}" -v cr="${asked[$p:client]}" -v s="$((windows * window_seconds))" \
    -v ms="${measured_ms[$p]}" \
    -v pw="$(spread ${window_ratios[$p:program]})" -v cw="$(spread ${window_ratios[$p:client]})" \
    -v n="$windows" -v ws="$window_seconds" 'BEGIN {
  printf "CPU over %d s with eight holdings, %s: %.2f %% of one core (bare Win32 window: %.2f %%)\n", s, what, pt / 1e4 / ms, bt / 1e4 / ms
  printf "  beside a bare WinInet loop making the same requests: %.2f %% (ratio %.2f; goal at most 1.3)\n", lt / 1e4 / ms, (lt > 0 ? pt / lt : 0)
  printf "    ratio in each of the %d windows of %d s: median %s\n", n, ws, pw
  printf "  the same loop through our quote path, no window: %.2f %% (ratio to the bare loop %.2f)\n", ct / 1e4 / ms, (lt > 0 ? ct / lt : 0)
  printf "    ratio in each window: median %s\n", cw
  printf "  quote requests meanwhile: %d by Zorvane.exe, %d by the bare loop, %d through our path\n", pr, lr, cr
}'
}
cpu_lines shown "main window shown"
cpu_lines hidden "main window hidden in the tray"
awk -v size="$size" 'BEGIN { printf "Zorvane.exe as shipped (stripped): %.2f MB (goal under 4 MB)\n", size / 1048576 }'
echo "resident memory beyond the bare window's, largest first (kB):"
awk 'FNR == NR { base[$1] = $2; next } { d = $2 - base[$1]; if (d > 0) print d, $1 }' \
  "$work/baseline.map" "$work/program.map" | sort -rn | head -8 | awk '{ printf "  %6d  %s\n", $1, $2 }'
