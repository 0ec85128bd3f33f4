#!/usr/bin/env bash
# The Debian package as a user meets it. Builds it with tools/package.sh deb
# (which lintian checks), checks its desktop entry and metadata, installs it
# with apt, starts `zorvane` from the PATH on a virtual screen against the
# package's own local quote service, and checks that:
#   - the main window comes up;
#   - the pages go to the per-user data folder, since the installed program
#     may not write beside itself: a holding typed and saved lands there, and
#     nothing is made in /usr/bin;
#   - closing with No ends it with exit code 0;
#   - `zorvane --version` answers, and `zorvane --demo` runs on the service
#     that the package keeps in /usr/lib/zorvane, which ends with it.
# Then it removes the package again and checks that nothing of it is left.
# Changes the machine (apt), so CI runs it rather than ctest. As root.
#
#   tests/package/package_test.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ -z "${ZORVANE_PACKAGE_INSIDE:-}" ]; then
  tools/install-deps.sh package
  deb=$(tools/package.sh deb | tail -n1)
  echo "package: $deb"
  # The desktop entry and the metadata as the package holds them: no error,
  # and no warning either (--strict; pedantic hints pass).
  contents=$(mktemp -d)
  dpkg-deb -x "$deb" "$contents"
  desktop-file-validate "$contents/usr/share/applications/zorvane.desktop"
  appstreamcli validate --no-net --strict "$contents"/usr/share/metainfo/*.metainfo.xml
  # The licence: the machine-readable copyright file names it, with its text.
  copyright="$contents/usr/share/doc/zorvane/copyright"
  grep -qx 'License: Expat' "$copyright" || { echo "FAIL: the copyright file names no Expat licence" >&2; exit 1; }
  grep -q 'Permission is hereby granted, free of charge' "$copyright" ||
    { echo "FAIL: the copyright file lacks the licence's text" >&2; exit 1; }
  grep -q '<project_license>MIT</project_license>' "$contents"/usr/share/metainfo/*.metainfo.xml ||
    { echo "FAIL: the metadata names no MIT licence" >&2; exit 1; }
  rm -rf "$contents"

  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq "./$deb" >/dev/null
  status=0
  ZORVANE_PACKAGE_INSIDE=1 xvfb-run -a -s "-screen 0 1280x800x24" "$0" || status=$?
  apt-get remove -y -qq zorvane >/dev/null
  [ "$status" = 0 ] || exit "$status"

  left=$(dpkg-query -W -f='${Status}' zorvane 2>/dev/null || true)
  [[ "$left" != *installed* ]] || { echo "FAIL: zorvane still installed: $left" >&2; exit 1; }
  for path in /usr/bin/zorvane /usr/lib/zorvane /usr/share/man/man1/zorvane.1.gz \
    /usr/share/applications/zorvane.desktop /usr/share/metainfo/org.zorvane.Zorvane.metainfo.xml \
    /usr/share/doc/zorvane; do
    [ ! -e "$path" ] || { echo "FAIL: $path left after removal" >&2; exit 1; }
  done
  echo "PASS: the package installs, runs and removes cleanly"
  exit 0
fi

source tools/virtual_desktop.sh

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

[ "$(command -v zorvane)" = /usr/bin/zorvane ] || fail "zorvane is not /usr/bin/zorvane on the PATH"
[ -x /usr/lib/zorvane/zorvane-quote-service ] || fail "no local quote service in /usr/lib/zorvane"
man -w zorvane >/dev/null || fail "no manual page zorvane(1)"
[ "$(zorvane --version)" = "Zorvane 2.0.0" ] || fail "zorvane --version says $(zorvane --version)"

start_desktop /usr/lib/zorvane/zorvane-quote-service || fail "the virtual desktop did not come up"

# A user of our own, whose data folder is the XDG default.
home="$work/home"
pages="$home/.local/share/zorvane/Zorvane配置文件"
mkdir "$home"
(cd "$work" && exec env -u XDG_DATA_HOME HOME="$home" zorvane) &
program=$!
desktop_pids+=($program)

visible_window() { xdotool search --onlyvisible --name "$1" | head -n1; }
# Its message box: a shown window of the program, neither the main window nor
# the 100-pixel floating one nor the tray icon.
message_box() {
  local id w
  for id in $(xdotool search --onlyvisible --pid "$program" 2>/dev/null); do
    [ "$(xdotool getwindowname "$id" 2>/dev/null)" != Zorvane ] || continue
    w=$(xwininfo -id "$id" 2>/dev/null | awk '/^  Width/ {print $NF}') || continue
    if [ "${w:-0}" -gt 100 ]; then
      echo "$id"
      return 0
    fi
  done
  return 1
}
no_message_box() { ! message_box; }
answer() { # keys: to the program's message box
  local box
  wait_for message_box || fail "no message box"
  box=$(message_box)
  xdotool windowactivate "$box" 2>/dev/null || true
  sleep 0.2
  xdotool key "$1"
  wait_for no_message_box || fail "the message box did not close"
}

wait_for visible_window '^Zorvane$' || fail "main window not shown"
main=$(visible_window '^Zorvane$')
echo "main window shown"
wait_for test -d "$pages" || fail "no page folder in the user's data folder"

# A holding in slot 1, saved.
xdotool windowactivate "$main" 2>/dev/null || true
sleep 0.2
xdotool mousemove --window "$main" 30 44 click 1 # 代码1
sleep 0.2
xdotool type --delay 30 "600000"
xdotool mousemove --window "$main" 384 332 click 1 # 保存数据
answer Return
[ -f "$pages/1.ini" ] || fail "saving wrote no page file in $pages"
grep -q '|600000|' "$pages/1.ini" || fail "page file holds $(od -c "$pages/1.ini" | head -3)"
[ ! -e "/usr/bin/Zorvane配置文件" ] || fail "a page folder was made beside the installed program"
echo "page saved in $pages"

# Close: No to keeping the floating window ends the program.
close_with_no() {
  local main
  main=$(visible_window '^Zorvane$')
  xdotool windowactivate "$main" 2>/dev/null || true
  sleep 0.2
  xdotool key Escape
  answer alt+n
  for _ in $(seq 100); do
    kill -0 "$program" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$program" 2>/dev/null && fail "still running after No"
  status=0
  wait "$program" || status=$?
  [ "$status" = 0 ] || fail "exit code $status"
}
close_with_no
echo "closed with exit code 0"

# The demo, on the package's own service, which goes when the demo is closed.
(cd "$work" && exec env -u XDG_DATA_HOME HOME="$home" zorvane --demo) &
program=$!
desktop_pids+=($program)
wait_for visible_window '^Zorvane$' || fail "the demo's main window not shown"
service=""
# A child of the program running the package's service (a fresh Debian has
# no pgrep): the fourth field of /proc/PID/stat is the parent.
for stat in /proc/[0-9]*/stat; do
  pid=${stat#/proc/}
  pid=${pid%/stat}
  if [ "$(awk '{print $4}' "$stat" 2>/dev/null)" = "$program" ] &&
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = /usr/lib/zorvane/zorvane-quote-service ]; then
    service=$pid
  fi
done
[ -n "$service" ] || fail "the demo runs no service from /usr/lib/zorvane"
close_with_no
# Gone, or ended and waiting only to be reaped.
process_gone() { [ ! -e "/proc/$1" ] || [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" = Z ]; }
wait_for process_gone "$service" || fail "the demo's service outlived the demo"
cmp -s <(printf '\r\n|600000|') <(head -c 10 "$pages/1.ini") || fail "the demo touched the user's page 1"
echo "demo ran on /usr/lib/zorvane/zorvane-quote-service"
