#!/usr/bin/env bash
# Starts the real Zorvane more than once on a virtual screen (Xvfb, openbox,
# trayer) against our local quote service, and ends it as a session does:
#   - a second start on the same page folder opens no window, ends with exit
#     code 0 and brings the first copy's main window back from the tray;
#   - a start on another page folder opens windows of its own beside;
#   - SIGTERM, with a holding typed and not saved and the main window hidden
#     in the tray, saves the page as closing does, without the question, and
#     ends with exit code 0; SIGHUP does the same;
#   - after kill -9 of the copy that ran on a folder, a new start on it runs;
#   - the tray menu's 退出 still ends without saving.
# Prints how long the second start took to hand over.
#
#   copies_test.sh ZORVANE QUOTE_SERVICE OUTPUT_FOLDER
set -euo pipefail

zorvane=$1
service=$2
out=$3
width=1280
height=800

failure_shot=copies-failure.png
source "$(dirname "$0")/virtual_screen.sh"

start_desktop "$service" --seed 7 || fail "the virtual desktop did not come up"

no8=("" "" "" "" "" "" "")

# Two portable copies, each with its page folder; the first has slot 1 saved.
for copy in first second; do
  mkdir -p "$work/$copy/Zorvane配置文件"
  cp "$zorvane" "$work/$copy/zorvane"
done
pages="$work/first/Zorvane配置文件"
page_file_text 600036 "${no8[@]}" 100 "${no8[@]}" 30 "${no8[@]}" >"$pages/1.ini"


start_copy() { # folder: starts the copy there, in the background, as $started
  "$work/$1/zorvane" &
  started=$!
  desktop_pids+=($started)
}

click_client() { # window x y, in client coordinates
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 0.2
}
type_code() { # window slot code
  activate "$1" || fail "window $1 never took the focus"
  sleep 0.2
  click_client "$1" 30 $((32 * $2 + 12))
  xdotool type --delay 30 "$3"
}

# The first copy, with a holding typed into slot 2 and not saved.
start_copy first
first=$started
wait_for main_of "$first" || fail "the first copy shows no main window"
first_main=$(main_of "$first")
type_code "$first_main" 2 000001
xdotool windowminimize "$first_main"
wait_for main_hidden "$first" || fail "the first copy's main window did not go to the tray"

# A second start on the same folder hands over and ends.
begun=$(now_ms)
"$work/first/zorvane" || fail "the second start on the same folder ended with exit code $?"
echo "second start on the same folder ended with exit code 0 after $(($(now_ms) - begun)) ms"
wait_for main_of "$first" || fail "the first copy's main window did not come back from the tray"
sleep 0.5
main_windows_are 1 || fail "$(main_windows) main windows after the second start"

# A start on another folder runs beside.
start_copy second
second=$started
wait_for main_windows_are 2 || fail "the copy on another folder shows no main window of its own"
main_of "$second" >/dev/null || fail "the second main window is not the other copy's"
kill -HUP "$second"
ends_with_exit_code_zero "$second" 10 || fail "SIGHUP did not end the copy with exit code 0"
[ "$(cat "$work/second/Zorvane配置文件/1.ini"; echo x)" = "$(page_file_text "" "${no8[@]}" "" "${no8[@]}" "" "${no8[@]}"; echo x)" ] ||
  fail "SIGHUP saved $(od -c "$work/second/Zorvane配置文件/1.ini" | head -3)"

# The session ends with the main window in the tray: the typed holding is saved.
xdotool windowminimize "$(main_of "$first")"
wait_for main_hidden "$first" || fail "the first copy's main window did not go to the tray again"
kill -TERM "$first"
ends_with_exit_code_zero "$first" 10 || fail "SIGTERM did not end the first copy with exit code 0"
expected=$(page_file_text 600036 000001 "${no8[@]:1}" 100 "${no8[@]}" 30 "${no8[@]}"; echo x)
[ "$(cat "$pages/1.ini"; echo x)" = "$expected" ] ||
  fail "at the session's end the page file holds $(od -c "$pages/1.ini" | head -3)"
echo "SIGTERM saved $(stat -c %s "$pages/1.ini") bytes"

# A copy killed outright leaves the folder free for the next start.
start_copy first
killed=$started
wait_for main_of "$killed" || fail "the copy to be killed shows no main window"
kill -9 "$killed"
wait "$killed" 2>/dev/null || true
wait_for main_windows_are 0 || fail "the killed copy's windows stayed"
start_copy first
last=$started
wait_for main_of "$last" || fail "after kill -9, a new start on the folder shows no main window"

# 退出 in the tray menu ends at once and saves nothing.
before=$(cat "$pages/1.ini"; echo x)
last_main=$(main_of "$last")
type_code "$last_main" 3 600000
xdotool windowminimize "$last_main"
wait_for main_hidden "$last" || fail "the last copy's main window did not go to the tray"
icon_at=$(xwininfo -root -tree | awk '/\("zorvane" "zorvane"\)/ && $(NF-1) ~ /^[12][0-9]x[12][0-9]\+/ {print $NF}' | head -n1)
[ -n "$icon_at" ] || fail "no tray icon"
IFS=+ read -r _ ix iy <<<"$icon_at"
xdotool mousemove $((ix + 5)) $((iy + 5)) click 3
sleep 0.5
# The last item of the menu: 退出.
xdotool key Up Return
ends_with_exit_code_zero "$last" 10 || fail "退出 did not end the program with exit code 0"
[ "$(cat "$pages/1.ini"; echo x)" = "$before" ] || fail "退出 changed the page file"
echo "PASS"
