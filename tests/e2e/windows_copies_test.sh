#!/usr/bin/env bash
# Starts the real Zorvane.exe more than once under wine on a virtual screen
# (Xvfb, openbox, trayer) against our local quote service, and ends the
# session as signing out of Windows does:
#   - a second start on the same page folder opens no window, ends with exit
#     code 0 and brings the first copy's main window back from the tray;
#   - a start on another page folder opens windows of its own beside; after
#     it is killed outright, a new start on that folder runs;
#   - the session's end (wineboot --end-session: WM_QUERYENDSESSION, then
#     WM_ENDSESSION) saves the page as closing does, without the question,
#     with the main window hidden in the tray, and ends with exit code 0;
#   - the tray menu's 退出 still ends without saving.
# All at 144 DPI (150 %), where the windows are laid out anew from the
# layout's figures: each click is aimed at its box at that scale, and what was
# typed is read back from Windows' side before anything depends on it.
# Prints how long the second start took to hand over.
#
#   windows_copies_test.sh ZORVANE_EXE WIN32_WINDOWS_EXE QUOTE_SERVICE OUTPUT_FOLDER
set -euo pipefail

zorvane=$1
lister=$2
service=$3
out=$4
width=1280
height=800

failure_shot=windows-copies-failure.png
source "$(dirname "$0")/virtual_screen.sh"
repo=$(cd "$(dirname "$0")/../.." && pwd)
wine_run="$repo/tools/wine-run.sh"
source "$repo/tests/e2e/wine_windows.sh"
# The prefix of the Windows desktop test, whose server starts on this screen.
export ZORVANE_WINEPREFIX=$repo/build/wine-prefix-desktop

start_desktop "$service" --seed 7 || fail "the virtual desktop did not come up"
"$wine_run" --start-server
trap 'desktop_cleanup; "$wine_run" --stop-server' EXIT
# Set, not left to whatever scale the Windows desktop test left in the prefix
# it shares with this one.
dpi=144
set_dpi "$dpi"

no8=("" "" "" "" "" "" "")

# Two portable copies, each with its page folder; the first has slot 1 saved.
for copy in first second; do
  mkdir -p "$work/$copy/Zorvane配置文件"
  cp "$zorvane" "$work/$copy/Zorvane.exe"
done
pages="$work/first/Zorvane配置文件"
page_file_text 600036 "${no8[@]}" 100 "${no8[@]}" 30 "${no8[@]}" >"$pages/1.ini"


start_copy() { # folder: starts the copy there, in the background, as $started
  "$wine_run" "$work/$1/Zorvane.exe" &
  started=$!
  desktop_pids+=($started)
}

click_client() { # window x y
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 0.3
}
code_box_holds() { # slot text: the keyboard is in that slot's code box, which shows text
  local box fl ft fw fh kind text
  box="$(at_dpi 16 $dpi) $(at_dpi $((32 * $1)) $dpi) $(at_dpi 45 $dpi) $(at_dpi 24 $dpi) edit"
  read -r fl ft fw fh kind text < <(focus_line) || return 1
  [ "$fl $ft $fw $fh ${kind,,} $text" = "$box $2" ]
}
type_code() { # window slot code
  # A window just shown is still being placed: a click now may miss its box.
  sleep 2
  activate "$1" || fail "window $1 never took the focus"
  sleep 0.3
  # The middle of the code box: 45 x 24 at (16, 32 * slot) in the layout.
  click_client "$1" "$(at_dpi 38 $dpi)" "$(at_dpi $((32 * $2 + 12)) $dpi)"
  xdotool type --delay 60 "$3"
  wait_up_to 5 code_box_holds "$2" "$3" || fail "typing did not fill 代码$2: $(focus_line)"
}
minimise() { # pid
  xdotool windowminimize "$(main_of "$1")"
  wait_up_to 10 main_hidden "$1" || fail "the main window of $1 did not go to the tray"
}

# Wine's desktop process, which holds the tray, is up before the first copy.
"$wine_run" wineboot >/dev/null 2>&1 || true

# The first copy, with a holding typed into slot 2 and not saved.
start_copy first
first=$started
wait_up_to 30 main_of "$first" || fail "the first copy shows no main window"
type_code "$(main_of "$first")" 2 000001
minimise "$first"

# A second start on the same folder hands over and ends.
begun=$(now_ms)
"$wine_run" "$work/first/Zorvane.exe" || fail "the second start on the same folder ended with exit code $?"
echo "second start on the same folder ended with exit code 0 after $(($(now_ms) - begun)) ms"
wait_up_to 10 main_of "$first" || fail "the first copy's main window did not come back from the tray"
sleep 1
main_windows_are 1 || fail "$(main_windows) main windows after the second start"

# A start on another folder runs beside; killed outright, it leaves the
# folder free for the next start.
start_copy second
killed=$started
wait_up_to 30 main_windows_are 2 || fail "the copy on another folder shows no main window of its own"
kill -9 "$killed"
wait "$killed" 2>/dev/null || true
wait_up_to 10 main_windows_are 1 || fail "the killed copy's windows stayed"
start_copy second
second=$started
wait_up_to 30 main_windows_are 2 || fail "after kill -9, a new start on its folder shows no main window"
# Wine 8's wineboot --end-session now and then waits for ever on the answers
# of a second program's windows while that program idles in its loop: the
# session ends with one copy running.
kill -9 "$second"
wait "$second" 2>/dev/null || true
wait_up_to 10 main_windows_are 1 || fail "the second copy's windows stayed"

# The session ends with the first copy's main window in the tray.
minimise "$first"
"$wine_run" wineboot --end-session >/dev/null 2>&1 || true
ends_with_exit_code_zero "$first" 20 || fail "the first copy did not end with exit code 0 at the session's end"
expected=$(page_file_text 600036 000001 "${no8[@]:1}" 100 "${no8[@]}" 30 "${no8[@]}"; echo x)
[ "$(cat "$pages/1.ini"; echo x)" = "$expected" ] ||
  fail "at the session's end the page file holds $(od -c "$pages/1.ini" | head -3)"
echo "the session's end saved $(stat -c %s "$pages/1.ini") bytes"

# 退出 in the tray menu ends at once and saves nothing.
before=$(cat "$pages/1.ini"; echo x)
"$wine_run" wineboot >/dev/null 2>&1 || true
start_copy first
last=$started
wait_up_to 30 main_of "$last" || fail "no main window after the session's end"
type_code "$(main_of "$last")" 3 600000
minimise "$last"
icon_at=$(xwininfo -root -tree |
  awk '/\("explorer.exe" "explorer.exe"\)/ && $(NF-1) ~ /^[12][0-9]x[12][0-9]\+/ {print $NF}' | head -n1)
[ -n "$icon_at" ] || fail "no tray icon"
IFS=+ read -r _ ix iy <<<"$icon_at"
xdotool mousemove $((ix + 10)) $((iy + 10)) click 3
sleep 1
# The last item of the menu: 退出.
xdotool key Up Return
ends_with_exit_code_zero "$last" 10 || fail "退出 did not end the program with exit code 0"
[ "$(cat "$pages/1.ini"; echo x)" = "$before" ] || fail "退出 changed the page file"
echo "PASS"
