#!/usr/bin/env bash
# How the real Zorvane answers while the quote service hangs (accepts every
# connection, never answers), on a virtual screen (Xvfb with openbox and
# trayer), with eight holdings on page 1:
#   - probes: the window is pinged as a window manager does, every 250 ms for
#     SECONDS; the share answered within 1 s (goal: at least 80 %), beside the
#     same share with the service answering, measured first as the baseline;
#   - comeback: the service answers again; the time until the program gets
#     its first quote from it (goal: within 30 s);
#   - closing: with the service hanging again, Esc on the main window while
#     a request waits for its time-out; the time until the closing question
#     shows (goal: within 6 s).
#
#   bench/dead_service_bench.sh [BUILD_DIR] [SECONDS]    (build/default, 60)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
seconds=${2:-60}

if [ -z "${ZORVANE_BENCH_INSIDE:-}" ]; then
  cmake --build "$build" --target zorvane zorvane-quote-service window_probe >/dev/null
  ZORVANE_BENCH_INSIDE=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

source "$(dirname "$0")/../tools/virtual_desktop.sh"

# The service starts answering; SIGUSR1 switches it to hanging and back.
requests="$work/requests"
start_desktop "$build/tools/quote_service/zorvane-quote-service" --request-log "$requests"
service=$quote_service_pid

mkdir -p "$work/program/Zorvane配置文件"
cp "$build/app/zorvane" "$work/program/zorvane"
printf '\r\n|%s|' "600000|600036|600519|601318|000001|000002|000858|300750|100|200|300|400|500|600|700|800|10|20|30|40|5|6|7|8" \
  >"$work/program/Zorvane配置文件/1.ini"

answered() { [ -f "$requests" ] && wc -l <"$requests" || echo 0; }

"$work/program/zorvane" >/dev/null 2>&1 &
program=$!
desktop_pids+=($program)
main=""
for _ in $(seq 300); do
  main=$(xdotool search --onlyvisible --name '^Zorvane$' 2>/dev/null | head -n1) && [ -n "$main" ] && break
  sleep 0.1
done
[ -n "$main" ] || { echo "no main window" >&2; exit 1; }
sleep 2

# probe SECONDS: "sent within later never longest"
probe() { "$build/bench/window_probe" "$main" "$1"; }

read -r b_sent b_within _ _ b_longest < <(probe "$seconds")

kill -USR1 "$service" # hangs from now on
read -r d_sent d_within d_later d_never d_longest < <(probe "$seconds")

# Back: the time until the first request it answers (a hanging service
# logs none).
before=$(answered)
back=$(now_ms)
kill -USR1 "$service"
comeback=""
for _ in $(seq 1200); do
  if [ "$(answered)" -gt "$before" ]; then
    comeback=$(($(now_ms) - back))
    break
  fi
  sleep 0.05
done

# Hanging again: Esc while the first request to the hanging service waits
# for its time-out, the longest the program can be held up.
kill -USR1 "$service"
sleep 1.5
activate "$main" || { echo "the main window never took the focus" >&2; exit 1; }
pressed=$(now_ms)
xdotool key Escape
closing=""
for _ in $(seq 1500); do
  for id in $(xdotool search --onlyvisible --pid "$program" 2>/dev/null); do
    name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
    w=$(xwininfo -id "$id" 2>/dev/null | awk '/Width:/ {print $2}')
    if [ "$name" != Zorvane ] && [ "${w:-0}" -gt 100 ]; then
      closing=$(($(now_ms) - pressed))
      break 2
    fi
  done
  sleep 0.02
done

awk -v bs="$b_sent" -v bw="$b_within" -v bl="$b_longest" \
  -v ds="$d_sent" -v dw="$d_within" -v dl="$d_later" -v dn="$d_never" -v dlong="$d_longest" \
  -v comeback="${comeback:-none}" -v closing="${closing:-none}" -v s="$seconds" 'BEGIN {
  base = bs ? 100 * bw / bs : 0
  dead = ds ? 100 * dw / ds : 0
  printf "answering service: %d of %d probes answered within 1 s (%.1f %%), longest wait %.2f s\n", bw, bs, base, bl
  printf "hanging service over %d s: %d of %d probes answered within 1 s (%.1f %%; %d later, %d never), longest wait %.2f s; ratio to the answering service %.2f (goal: at least 80 %%)\n", s, dw, ds, dead, dl, dn, dlong, base ? dead / base : 0
  printf "service back: first quote after %s ms (goal: within 30000 ms)\n", comeback
  printf "Esc with the service hanging: closing question after %s ms (goal: within 6000 ms)\n", closing
}'
