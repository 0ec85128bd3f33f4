#!/usr/bin/env bash
# Starts the real Zorvane.exe under wine on a virtual screen (Xvfb, with
# openbox as window manager and trayer as notification area) against our
# local quote service (the Linux build serves as well), and checks what a
# person would see and do:
#   - the main window, 435 x 417 with its frame as Windows measures it,
#     centred, titled "Zorvane", aware of the screen's scale, with the
#     keyboard focus on the first code box;
#   - the round floating window at (screen width - 150, 100), on top;
#   - a holding typed and saved gives the exact page file, in the folder
#     "Zorvane配置文件" beside the program;
#   - minimising hides the window to the tray, a double-click on the tray
#     icon brings it back;
#   - with the quote service silent, the window still answers within one
#     client time-out: Esc asks the closing question, and No ends the
#     program with exit code 0;
#   - started again with the display at 144 DPI (150 %), both windows are the
#     layout's figures times 1.5, and "600036" typed straight away fills the
#     first code box.
# Leaves screenshots of both windows at 96 and 144 DPI in the output folder
# (windows-screenshot.png, windows-screenshot-144.png), and of the closing
# question at 144 DPI.
#
#   windows_desktop_test.sh ZORVANE_EXE WIN32_WINDOWS_EXE QUOTE_SERVICE OUTPUT_FOLDER
#
# WIN32_WINDOWS_EXE lists the shown windows from the Windows side
# (win32_windows.cpp): under wine the X window is only the client area.
set -euo pipefail

zorvane=$1
lister=$2
service=$3
out=$4
width=1280
height=800

failure_shot=windows-failure.png
source "$(dirname "$0")/virtual_screen.sh"
repo=$(cd "$(dirname "$0")/../.." && pwd)
wine_run="$repo/tools/wine-run.sh"
# A wine prefix of its own, whose server starts on this screen: the shared
# one's, warmed up for the other tests without a screen, can make no window.
export ZORVANE_WINEPREFIX=$repo/build/wine-prefix-desktop

source "$repo/tests/e2e/wine_windows.sh"
lister_log=$out/windows-lister.log
: >"$lister_log"
# How the window titled exactly $1 meets the display's scale: "awareness
# client-width client-height", the awareness 2 for each screen's own.
win32_scale() {
  win32_windows --scale | awk -v wanted="$1" '{
    title = $0; sub(/^[^ ]+ [^ ]+ [^ ]+ ?/, "", title)
    if (title == wanted) { print $1, $2, $3; exit } }'
}
# Sets awareness, scale_width and scale_height for the main window. A lister
# started while wine is busy has now and then come back with nothing: it is
# asked again for a few seconds.
read_main_scale() {
  read -r awareness scale_width scale_height < <(win32_scale Zorvane) && [ -n "$scale_height" ]
}
# Sets x, y, w and h to the main window's outer rectangle, asked the same way.
read_main_rect() { read -r x y w h < <(win32_rect Zorvane) && [ -n "$h" ]; }
# The outer rectangle of the shown window titled exactly $1: "left top width height".
win32_rect() {
  win32_windows | awk -v wanted="$1" '{
    title = $0; sub(/^[^ ]+ [^ ]+ [^ ]+ [^ ]+ [^ ]+ ?/, "", title)
    if (title == wanted) { print $1, $2, $3, $4; exit } }'
}
# A message box: a shown X window of the program titled neither "Zorvane"
# nor untitled (the floating window).
box_shown() {
  local id name
  for id in $(xdotool search --onlyvisible --pid "$program" 2>/dev/null); do
    name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
    if [ -n "$name" ] && [ "$name" != Zorvane ]; then return 0; fi
  done
  return 1
}
no_box_shown() { ! box_shown; }
visible_x_window() { xdotool search --onlyvisible --name "$1" | head -n1; }
main_shown() { [ -n "$(visible_x_window '^Zorvane$')" ]; }
main_hidden() { ! main_shown; }

start_desktop "$service" --seed 7 || fail "the virtual desktop did not come up"
"$wine_run" --start-server
trap 'desktop_cleanup; "$wine_run" --stop-server' EXIT
set_dpi 96

no8=("" "" "" "" "" "" "")

# A portable copy with a holding saved on page 1 in slot 1.
mkdir "$work/program"
cp "$zorvane" "$work/program/Zorvane.exe"
page_folder="$work/program/Zorvane配置文件"
mkdir "$page_folder"
page_file_text 600036 "${no8[@]}" 100 "${no8[@]}" 30 "${no8[@]}" >"$page_folder/1.ini"

# Wine's desktop process, which holds the tray, starts with the first
# Windows program: up before Zorvane adds its icon.
win32_windows >/dev/null
sleep 1
"$wine_run" "$work/program/Zorvane.exe" &
program=$!
desktop_pids+=($program)
wait_up_to 30 main_shown || fail "main window not shown"
main=$(visible_x_window '^Zorvane$')
# The keyboard focus is in 代码1, which shows the code loaded from page 1,
# still after a while in which a window shown before could have taken it.
# Read from Windows' side, which is asked again for a few seconds: a lister
# started while wine is busy has come back with nothing.
code_box="16 32 45 24 edit"
focus_in_code_box() { # text
  read -r fl ft fw fh kind text < <(focus_line)
  [ "$fl $ft $fw $fh ${kind,,} $text" = "$code_box $1" ]
}
sleep 2
wait_up_to 10 focus_in_code_box 600036 ||
  fail "the focus is not in 代码1 at start; Windows' view:"$'\n'"$(windows_view)"
wait_up_to 5 read_main_scale || fail "no scale for the main window: $(tail -n 5 "$lister_log")"
client_width=$scale_width
client_height=$scale_height
[ "$awareness" = 2 ] || fail "Zorvane.exe is aware of the display's scale as $awareness, not per screen"
echo "typing a holding"
# Type a holding into slot 2 and save the page. Client coordinates: the X
# window is the client area.
click_client() { # window x y
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 0.3
}
activate "$main" || fail "the main window never took the focus"
sleep 0.3
click_client "$main" 30 76 # 代码2
xdotool type --delay 60 "00a0001"
click_client "$main" 80 76 # 股票数量2
xdotool type --delay 60 "0200"
click_client "$main" 128 76 # 成本2
xdotool type --delay 60 "12.3456789"
click_client "$main" 384 332 # 保存数据
wait_up_to 10 box_shown || fail "no message after saving"
# The box is active; Enter chooses its OK button.
xdotool key Return
wait_up_to 10 no_box_shown || fail "message box did not close"
expected=$(page_file_text 600036 000001 "${no8[@]:1}" 100 200 "${no8[@]:1}" 30 12.3457 "${no8[@]:1}"; echo x)
actual=$(cat "$page_folder/1.ini"; echo x)
[ "$actual" = "$expected" ] || fail "page file holds $(od -c "$page_folder/1.ini" | head -4)"

# Let the quotes of both slots and of the floating window arrive.
sleep 4
import -window root "$out/windows-screenshot.png"

echo "minimising"
# Minimise: the window hides, an icon waits in trayer's panel.
xdotool windowminimize "$main"
wait_up_to 10 main_hidden || fail "minimised window still shown"
# Wine's desktop process docks the icon: a small window of explorer.exe in
# trayer's panel. A window that goes while the tree is read fails the read:
# it is read again.
tray_icon_place() {
  xwininfo -root -tree 2>/dev/null |
    awk '/\("explorer.exe" "explorer.exe"\)/ && $(NF-1) ~ /^[12][0-9]x[12][0-9]\+/ {print $NF}' |
    head -n1 | grep .
}
icon_at=""
for _ in $(seq 50); do
  icon_at=$(tray_icon_place) && break
  sleep 0.2
done
[ -n "$icon_at" ] || fail "no tray icon"
IFS=+ read -r _ ix iy <<<"$icon_at"
import -window root -crop 16x16+$((ix + 2))+$((iy + 2)) "$out/windows-tray-icon.png"
[ "$(identify -format %k "$out/windows-tray-icon.png")" -gt 4 ] || fail "the tray icon is blank"
xdotool mousemove $((ix + 10)) $((iy + 10)) click --repeat 2 --delay 80 1
wait_up_to 5 main_shown || fail "double-click on the tray icon did not bring the window back"

# Windows' view of both windows.
wait_up_to 5 read_main_rect || fail "Windows lists no main window: $(tail -n 5 "$lister_log")"
echo "main window (Windows' view): ${w}x${h} at $x,$y"
[ "$w" = 435 ] && [ "$h" = 417 ] || fail "main window is ${w}x${h}, not 435x417"
near "$x" $(((width - 435) / 2)) 2 && near "$y" $(((height - 417) / 2)) 2 ||
  fail "main window at $x,$y is not centred"

# The floating window: untitled, topmost and a tool window (ex-style 0x88),
# as wide as high (the tray's icon windows are untitled tool windows too).
floating=$(win32_windows | awk 'NF == 5 && $5 ~ /88$/ && $3 == $4 {print $1, $2, $3, $4; exit}')
[ -n "$floating" ] || fail "floating window not shown: $(win32_windows)"
read -r fx fy fw fh <<<"$floating"
echo "floating window (Windows' view): ${fw}x${fh} at $fx,$fy"
[ "$fx" = $((width - 150)) ] && [ "$fy" = 100 ] || fail "floating window at $fx,$fy"
corner=$(import -window root -crop 1x1+$((fx + 2))+$((fy + 2)) -depth 8 txt:- | tail -n1 | awk '{print $3}')
middle=$(import -window root -crop 1x1+$((fx + fw / 2))+$((fy + 10)) -depth 8 txt:- | tail -n1 | awk '{print $3}')
[ "$corner" != "$middle" ] || fail "floating window is not round ($corner at the corner)"

# The quote service falls silent: every request now hangs until the
# client's time-out. The window must still answer within one time-out (5 s).
kill -USR1 "$quote_service_pid" || fail "the quote service has gone"
sleep 2
main=$(visible_x_window '^Zorvane$')
activate "$main" || fail "the main window never took the focus"
sleep 0.3
asked=$(date +%s%N)
xdotool key Escape
wait_up_to 6 box_shown || fail "with the service silent, Esc did not ask within 6 s"
echo "closing question after $((($(date +%s%N) - asked) / 1000000)) ms with the service silent"
# "否(N)": the key N answers No.
xdotool key n
ends_with_exit_code_zero "$program" 10 || fail "program still running after No, or ended with another code"

echo "at 144 DPI"
# The quote service speaks again. A fresh copy at 150 %, with holdings in
# slots 2 and 3 of page 1 and none in slot 1, whose code is typed straight
# away.
kill -USR1 "$quote_service_pid" || fail "the quote service has gone"
set_dpi 144
mkdir -p "$work/program-144/Zorvane配置文件"
cp "$zorvane" "$work/program-144/Zorvane.exe"
no5=("" "" "" "" "")
page_file_text "" 000001 600519 "${no5[@]}" "" 100 200 "${no5[@]}" "" 10 1500 "${no5[@]}" \
  >"$work/program-144/Zorvane配置文件/1.ini"
"$wine_run" "$work/program-144/Zorvane.exe" &
program=$!
desktop_pids+=($program)
wait_up_to 30 main_shown || fail "main window not shown at 144 DPI"
code_box="$(at_dpi 16 144) $(at_dpi 32 144) $(at_dpi 45 144) $(at_dpi 24 144) edit"
wait_up_to 10 focus_in_code_box "" ||
  fail "the focus is not in an empty 代码1 at start; Windows' view:"$'\n'"$(windows_view)"
xdotool type --delay 60 600036
wait_up_to 5 focus_in_code_box 600036 || fail "typing straight away did not fill 代码1: $(focus_line)"
wait_up_to 5 read_main_scale || fail "no scale for the main window at 144 DPI: $(tail -n 5 "$lister_log")"
width_144=$scale_width
height_144=$scale_height
echo "main window's client area at 144 DPI: ${width_144}x${height_144} (at 96 DPI: ${client_width}x${client_height})"
near "$width_144" "$(at_dpi "$client_width" 144)" 1 && near "$height_144" "$(at_dpi "$client_height" 144)" 1 ||
  fail "the client area is ${width_144}x${height_144} at 144 DPI"
wait_up_to 5 read_main_rect || fail "Windows lists no main window at 144 DPI: $(tail -n 5 "$lister_log")"
echo "main window (Windows' view) at 144 DPI: ${w}x${h} at $x,$y"
# The frame is the system's at that scale: a few pixels either way.
near "$w" "$(at_dpi 435 144)" 4 && near "$h" "$(at_dpi 417 144)" 4 || fail "main window is ${w}x${h}"
near "$x" $(((width - w) / 2)) 2 && near "$y" $(((height - h) / 2)) 2 || fail "main window at $x,$y is not centred"
floating=$(win32_windows | awk 'NF == 5 && $5 ~ /88$/ && $3 == $4 && $3 > 100 {print $1, $2, $3, $4; exit}')
[ -n "$floating" ] || fail "floating window not shown at 144 DPI: $(win32_windows)"
read -r fx fy fw fh <<<"$floating"
echo "floating window (Windows' view) at 144 DPI: ${fw}x${fh} at $fx,$fy"
near "$fw" 150 1 && near "$fx" $((width - 225)) 1 && near "$fy" 150 1 ||
  fail "floating window is ${fw}x${fh} at $fx,$fy"
sleep 4
import -window root "$out/windows-screenshot-144.png"
main=$(visible_x_window '^Zorvane$')
activate "$main" || fail "the main window never took the focus"
sleep 0.3
xdotool key Escape
wait_up_to 6 box_shown || fail "Esc did not ask the closing question at 144 DPI"
sleep 0.5
import -window root "$out/windows-question-144.png"
xdotool key n
ends_with_exit_code_zero "$program" 10 || fail "program still running after No at 144 DPI"
echo "PASS"
