#!/usr/bin/env bash
# Tries the demo on a virtual screen (Xvfb, openbox, trayer) as a new user
# would, from a portable copy that holds the program and the local quote
# service side by side, and a page of the user's own beside them:
#   - zorvane --demo shows the eight holdings of the demo's page 1 within a
#     few seconds: the service's request log names the eight codes, and the
#     names and prices in the grid turn red or green (names take the colour of
#     their profit); a screenshot of both windows stays in the output folder;
#   - killed with kill -9, Zorvane takes the service and the demo folder along
#     within a second;
#   - closed with No, it ends with exit code 0; the service and the demo
#     folder are gone, and the user's page file keeps its bytes and time stamp.
#
#   demo_test.sh ZORVANE QUOTE_SERVICE OUTPUT_FOLDER
set -euo pipefail

zorvane=$1
service=$2
out=$3
width=1280
height=800

failure_shot=demo-failure.png
source "$(dirname "$0")/virtual_screen.sh"

start_desktop || fail "the virtual desktop did not come up"
unset ZORVANE_QUOTE_HOST

# The portable copy, with the user's own page 1 beside it, dated in the past.
mkdir -p "$work/program" "$work/tmp"
cp "$zorvane" "$work/program/zorvane"
cp "$service" "$work/program/zorvane-quote-service"
own_pages="$work/program/Zorvane配置文件"
mkdir "$own_pages"
printf '\r\n|600000|||||||||1000|||||||||9.5||||||||' >"$own_pages/1.ini"
touch -d '2020-01-02 03:04:05' "$own_pages/1.ini"
own_before=$(stat -c '%s %Y' "$own_pages/1.ini"; sha256sum <"$own_pages/1.ini"; ls -A "$work/program")

# The demo folder goes into the temporary folder; the service logs its requests.
export TMPDIR="$work/tmp"
export ZORVANE_QUOTE_REQUEST_LOG="$work/requests.log"

visible_window() { xdotool search --onlyvisible --name "$1" | head -n1; }
demo_folders() { find "$TMPDIR" -maxdepth 1 -name 'zorvane-demo-*' | wc -l; }
# The service that the program started: its only child.
service_of() {
  local pid
  pid=$(cat /proc/[0-9]*/stat 2>/dev/null | awk -v parent="$1" '$4 == parent && $2 ~ /zorvane-quote/ {print $1; exit}')
  [ -n "$pid" ] && echo "$pid"
}

# A process that has ended but is not yet reaped by whoever adopted it counts
# as gone.
running() { [ -r "/proc/$1/stat" ] && ! awk '{exit $3 == "Z" ? 0 : 1}' "/proc/$1/stat" 2>/dev/null; }
service_ends_within_a_second() {
  for _ in $(seq 100); do
    running "$child" || return 0
    sleep 0.01
  done
  return 1
}


start_demo() {
  started=$(now_ms)
  "$work/program/zorvane" --demo &
  program=$!
  desktop_pids+=($program)
  wait_for visible_window '^Zorvane$' || fail "main window not shown"
  main=$(visible_window '^Zorvane$')
  child=$(service_of "$program") || fail "no quote service runs under the program"
  desktop_pids+=($child) # should it outlive the program, it goes with the test
  [ "$(demo_folders)" = 1 ] || fail "$(demo_folders) demo folders in $TMPDIR"
}

# Every code of page 1 asked of the service.
codes=(sh600519 sh600036 sh601318 sh600000 sz000858 sz000002 sz000001 sz300750)
all_codes_asked() {
  local code
  for code in "${codes[@]}"; do grep -q "^/list=s_$code\$" "$ZORVANE_QUOTE_REQUEST_LOG" || return 1; done
}

# The colours of the grid's names and prices, "name/price" for slots 1 to 8:
# "red", "green", or nothing while the label still shows its black caption.
# Slot N's labels are 16 pixels high at top 32 * N of the client area; names
# at left 176, prices at left 248. Text is drawn smoothed, so a colour counts
# by its strong pixels.
client_origin() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}'
}
grid_colours() {
  local x y
  read -r x y < <(client_origin "$main")
  import -window root -crop "110x256+$((x + 176))+$((y + 32))" -depth 8 txt:- | awk -F'[ ,:()]+' '
    NR > 1 && $2 % 32 < 16 {
      column = $1 < 48 ? "name" : ($1 >= 72 && $1 < 107 ? "price" : "")
      if (column == "") next
      key = int($2 / 32) + 1 " " column
      if ($3 > 180 && $4 < 90 && $5 < 90) red[key] = 1
      else if ($4 > 90 && $3 < 70 && $5 < 70) green[key] = 1
    }
    function colour(key) { return (key in red ? "red" : "") (key in green ? "green" : "") }
    END { for (s = 1; s <= 8; s++) printf "%s/%s ", colour(s " name"), colour(s " price") }'
}
names_coloured() {
  local seen slot expected=""
  seen=$(grid_colours)
  for slot in 0 1 2 3 4 5 6 7; do expected+="${profit_colours[slot]}/(red|green) "; done
  [[ "$seen" =~ ^${expected}$ ]]
}
# Waits up to 10 s, however long one try takes.
wait_seconds() {
  local until=$((SECONDS + 10))
  while ((SECONDS < until)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
# Bought cheaper (red profit) or dearer (green) than the service's prices.
profit_colours=(red green green red red green red green)

start_demo
wait_for all_codes_asked || fail "not every code of page 1 was asked: $(sort -u "$ZORVANE_QUOTE_REQUEST_LOG" | tr '\n' ' ')"
wait_seconds names_coloured || fail "names and prices not shown: $(grid_colours)"
echo "page 1's names and prices shown $(($(now_ms) - started)) ms after the start"
grep -q '^/list=s_sh000001$' "$ZORVANE_QUOTE_REQUEST_LOG" || fail "the index strip asked nothing"
sleep 1 # the floating window's first holding and a second of price moves
# Both windows, with a margin of the desktop around them.
read -r x y < <(client_origin "$main")
import -window root -crop "$((width - x + 40))x$((y + 417 - 60))+$((x - 40))+70" +repage "$out/demo.png"
echo "page 1 shown; screenshot in $out/demo.png"

# kill -9: the service and the demo folder go with the program.
kill -9 "$program"
wait "$program" 2>/dev/null || true
service_ends_within_a_second || fail "the quote service outlived a killed Zorvane by a second"
wait_for test "$(demo_folders)" = 0 || fail "the demo folder stayed after kill -9"
echo "kill -9: service and demo folder gone"

# A normal close: No on the closing question ends the program at once.
start_demo
activate "$main" || fail "the main window never took the focus"
sleep 0.3
xdotool key Escape
box=
for _ in $(seq 500); do
  for id in $(xdotool search --onlyvisible --pid "$program" 2>/dev/null); do
    name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
    [ "$name" = 关闭提示 ] && box=$id
  done
  [ -n "$box" ] && break
  sleep 0.02
done
[ -n "$box" ] || fail "closing did not ask about the floating window"
activate "$box" || fail "the message box never took the focus"
sleep 0.2
xdotool key alt+n
status=0
wait "$program" || status=$?
[ "$status" = 0 ] || fail "exit code $status after No"
service_ends_within_a_second || fail "the quote service outlived a closed Zorvane by a second"
wait_for test "$(demo_folders)" = 0 || fail "the demo folder stayed after closing"
own_after=$(stat -c '%s %Y' "$own_pages/1.ini"; sha256sum <"$own_pages/1.ini"; ls -A "$work/program")
[ "$own_after" = "$own_before" ] || fail "the user's own pages changed: $own_before -> $own_after"
echo "PASS"
