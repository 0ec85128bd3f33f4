#!/usr/bin/env bash
# The real Zorvane on a virtual screen with page 1 a page file of 50 MiB in
# each shape a page file may take (huge_page_file): the page goes through
# 下一页 and 上一页 (saved, then loaded back from the disk), 保存数据, and the
# closing save, and after each the file holds exactly what it held (the shapes
# with a page layout) or the empty page (the others, whose text lies before
# the first bar or beyond the 24th field). Figures of memory and time are
# bench/huge_page_desktop_bench.sh's.
#
#   huge_page_test.sh ZORVANE QUOTE_SERVICE HUGE_PAGE_FILE OUTPUT_FOLDER [MiB]
set -euo pipefail

zorvane=$1
service=$2
huge_page_file=$3
out=$4
mib=${5:-50}
width=1280
height=800

failure_shot=huge-page-failure.png
source "$(dirname "$0")/virtual_screen.sh"

start_desktop "$service" || fail "the virtual desktop did not come up"

mkdir "$work/program"
cp "$zorvane" "$work/program/zorvane"
pages="$work/program/Zorvane配置文件"
mkdir "$pages"
page_file_text "" "" "" "" "" "" "" "" "" "" "" "" "" "" "" "" "" "" "" "" "" "" "" "" \
  >"$work/empty.ini"

visible_main() { xdotool search --onlyvisible --name '^Zorvane$' | head -n1; }
click_client() { # window x y, in client coordinates
  xdotool mousemove --window "$1" "$2" "$3" click 1
}
holds_expected() { cmp -s "$pages/1.ini" "$work/expected.ini"; }
differs() { # what, for the failure
  fail "$shape: page 1 after $1 is $(stat -c %s "$pages/1.ini") bytes, not the" \
    "$(stat -c %s "$work/expected.ini") expected, or other bytes"
}

for shape in "one field" "24 fields" "invalid GBK" "no bars" "bars only"; do
  rm -f "$pages"/*.ini
  saves=$("$huge_page_file" "$shape" "$mib" "$pages/1.ini")
  if [ "$saves" = whole ]; then
    cp "$pages/1.ini" "$work/expected.ini"
  else
    cp "$work/empty.ini" "$work/expected.ini"
  fi

  "$work/program/zorvane" >/dev/null 2>&1 &
  program=$!
  wait_up_to 30 visible_main || fail "$shape: main window not shown"
  main=$(visible_main)
  activate "$main" || fail "the main window never took the focus"

  # 下一页 saves page 1 and shows page 2; 上一页 saves page 2 and reads page 1
  # back from the disk.
  click_client "$main" 304 348
  sleep 0.2
  click_client "$main" 304 300
  wait_up_to 30 test -f "$pages/2.ini" || fail "$shape: 上一页 did not save page 2"
  holds_expected || differs "下一页 and 上一页"

  # 保存数据 writes what was read back; "保存成功！" says so.
  sleep 0.5
  click_client "$main" 384 332
  wait_up_to 30 message_box_shown "$program" || fail "$shape: no message after saving"
  xdotool key Return
  wait_up_to 30 eval '! message_box_shown "$program"' || fail "$shape: the message stayed"
  holds_expected || differs "保存数据"

  # Closing saves it once more; No on the question ends the program.
  activate "$main" || fail "the main window never took the focus"
  xdotool key Escape
  wait_up_to 30 message_box_shown "$program" || fail "$shape: closing asked nothing"
  xdotool key alt+n
  ends_with_exit_code_zero "$program" 30 || fail "$shape: the program did not end after No"
  holds_expected || differs "closing"
  echo "$shape: kept"
done
echo "PASS"
