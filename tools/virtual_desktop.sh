# Sourced, not run: the desktop that the end-to-end test and the desktop
# benchmark run the real program on. Inside an X server (xvfb-run), it starts
# openbox as window manager, trayer as notification area and our local quote
# service; all of them end with the sourcing script, and its scratch folder
# $work goes too.

work=$(mktemp -d)
desktop_pids=()
desktop_cleanup() {
  for pid in "${desktop_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  # Zorvane saves its page when it is told to end: let each go (up to 5 s)
  # before its folder is taken away.
  for pid in "${desktop_pids[@]}"; do
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
  done
  rm -rf "$work"
}
trap desktop_cleanup EXIT

# Waits up to 10 s for a command to succeed.
wait_for() {
  for _ in $(seq 1000); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.01
  done
  return 1
}

# Waits up to $1 seconds for a command to succeed; for commands that start a
# Windows program, which take too long for wait_for's count of tries.
wait_up_to() {
  local end=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < end)) || return 1
    sleep 0.2
  done
}

# Brings a window to the front and waits up to 10 s until it has the
# keyboard focus: activation is asynchronous, and a key sent before it lands
# goes to the window that had the focus (the program's Escape shortcut, for
# one, acts only in the active window).
activate() { # window
  xdotool windowactivate "$1" 2>/dev/null || true
  wait_up_to 10 is_active "$1"
}
is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }

# The median of the numbers given.
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

# Times nine starts each of a bare window and of Zorvane, the two taking
# turns after one uncounted start of each: a passing load on the machine
# falls on both, and neither pays alone for what the first start finds
# unready. The caller's start_once COMMAND TITLE [floating] prints the
# milliseconds of one start. Sets baseline_times, zorvane_times and their
# medians baseline_ms and zorvane_ms.
time_starts_in_turns() { # baseline_command zorvane_command
  local round one_baseline one_zorvane
  baseline_times=()
  zorvane_times=()
  for round in 0 1 2 3 4 5 6 7 8 9; do
    one_baseline=$(start_once "$1" '^baseline$')
    one_zorvane=$(start_once "$2" '^Zorvane$' floating)
    if ((round > 0)); then
      baseline_times+=("$one_baseline")
      zorvane_times+=("$one_zorvane")
    fi
  done
  baseline_ms=$(median "${baseline_times[@]}")
  zorvane_ms=$(median "${zorvane_times[@]}")
}

# Whether a value lies within a tolerance of the one expected.
near() { # value expected tolerance
  local d=$(($1 - $2))
  ((d >= -$3 && d <= $3))
}

# A page file: "\r\n|" and 24 fields, each followed by "|".
page_file_text() {
  local text=$'\r\n|' field
  for field in "$@"; do text+="$field|"; done
  printf '%s' "$text"
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Whether a visible window of the given title is up, and with "floating" also
# the 100 x 100 floating window of process pid.
shown() { # pid title [also the 100 x 100 floating window]
  xdotool search --onlyvisible --name "$2" >/dev/null 2>&1 || return 1
  [ "${3:-}" = floating ] || return 0
  local id
  for id in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    xwininfo -id "$id" | grep -q 'Width: 100' && return 0
  done
  return 1
}

# Waits up to SECONDS for the background job PID to end; true when it ended
# with exit code 0.
ends_with_exit_code_zero() { # pid seconds
  local status=0
  for _ in $(seq $(($2 * 20))); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$1" 2>/dev/null && return 1
  wait "$1" || status=$?
  [ "$status" = 0 ]
}

# Whether process pid shows a message box: a shown window of it that is not
# titled Zorvane and wider than the floating window.
message_box_shown() { # pid
  local id name w
  for id in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    # A window may go while it is looked at.
    name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
    w=$(xwininfo -id "$id" 2>/dev/null | awk '/Width:/ {print $2}')
    if [ "$name" != Zorvane ] && [ "${w:-0}" -gt 100 ]; then return 0; fi
  done
  return 1
}

# The program's main windows on the screen, titled Zorvane (under wine the X
# window of a main window is its client area, titled so too): how many there
# are, and the one of process pid, which is hidden while there is none.
main_windows() { xdotool search --onlyvisible --name '^Zorvane$' 2>/dev/null | wc -l; }
main_windows_are() { [ "$(main_windows)" = "$1" ]; }
main_of() { # pid: the main window of that process
  local id
  for id in $(xdotool search --all --onlyvisible --pid "$1" --name '^Zorvane$' 2>/dev/null); do
    echo "$id"
    return 0
  done
  return 1
}
main_hidden() { ! main_of "$1" >/dev/null; }

desktop_wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }

# Starts openbox and waits until it manages the screen. On a loaded machine
# it can take many seconds, and now and then it ends before it takes over;
# it is then started again, up to three times in 30 s.
start_window_manager() {
  local end=$((SECONDS + 30)) pid
  for _ in 1 2 3; do
    openbox >"$work/openbox.log" 2>&1 &
    pid=$!
    desktop_pids+=("$pid")
    while ((SECONDS < end)) && kill -0 "$pid" 2>/dev/null; do
      desktop_wm_ready && return 0
      sleep 0.05
    done
    desktop_wm_ready && return 0
    ((SECONDS < end)) || break
  done
  cat "$work/openbox.log" >&2
  return 1
}

# start_desktop [QUOTE_SERVICE [service options]]: gives false when a part did
# not come up; points the program at the quote service when one is given and
# sets quote_service_pid. Its place in desktop_pids varies: openbox may have
# been started more than once.
start_desktop() {
  local service=${1:-}
  shift || true
  start_window_manager || { echo "no window manager" >&2; return 1; }
  # A panel of fixed width: one that grows as an icon docks leaves wine's
  # stand-in for it at its old size, and the icon of a Windows program is
  # then clipped away, neither drawn nor reached by the mouse.
  trayer --edge top --align right --widthtype pixel --width 48 --height 24 --transparent false \
    >/dev/null 2>&1 &
  desktop_pids+=($!)
  wait_up_to 30 xdotool search --name '^panel$' || { echo "no notification area" >&2; return 1; }
  [ -n "$service" ] || return 0
  "$service" --port 0 "$@" >"$work/port" &
  quote_service_pid=$!
  desktop_pids+=($quote_service_pid)
  wait_for test -s "$work/port" || { echo "quote service did not start" >&2; return 1; }
  export ZORVANE_QUOTE_HOST="127.0.0.1:$(head -n1 "$work/port")"
}
