#!/usr/bin/env bash
# The real program's command line, without a screen: --version and --help
# answer on standard output with exit code 0, anything else gives the usage on
# standard error and exit code 2, and --demo without the local quote service
# says so and ends with 2. None of them opens a window: there is no display,
# so a program that tried would fail otherwise.
#
#   command_line_test.sh ZORVANE [RUNNER...]
#
# RUNNER, when given, starts the program (tools/wine-run.sh for Zorvane.exe).
set -euo pipefail

zorvane=$1
shift
runner=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# run NAME ARGUMENTS...: runs the program alone in a folder of its own, with no
# display; leaves $status, $work/NAME.out and $work/NAME.err.
mkdir "$work/program"
program="$work/program/$(basename "$zorvane")"
cp "$zorvane" "$program"
run() {
  local name=$1
  shift
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb TMPDIR="$work" \
    "${runner[@]}" "$program" "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null || status=$?
}
usage_line='Usage: zorvane [--demo | --version | --help]'

run version --version
[ "$status" = 0 ] || fail "--version: exit code $status"
[ "$(cat "$work/version.out"; echo x)" = $'Zorvane 2.0.0\nx' ] || fail "--version printed: $(cat "$work/version.out")"
[ ! -s "$work/version.err" ] || fail "--version wrote to standard error: $(cat "$work/version.err")"

run help --help
[ "$status" = 0 ] || fail "--help: exit code $status"
[ "$(head -n1 "$work/help.out")" = "$usage_line" ] || fail "--help printed: $(head -n3 "$work/help.out")"
for part in --demo --version ZORVANE_QUOTE_HOST Zorvane配置文件; do
  grep -q -- "$part" "$work/help.out" || fail "--help does not mention $part"
done
[ ! -s "$work/help.err" ] || fail "--help wrote to standard error: $(cat "$work/help.err")"

# Wrong arguments: the usage goes to standard error, nothing to standard output.
wrong=("-h" "--verbose" "demo" "--demo=1" "" "--help --version")
for arguments in "${wrong[@]}"; do
  read -r -a split <<<"$arguments"
  [ -n "$arguments" ] || split=("")
  run wrong "${split[@]}"
  [ "$status" = 2 ] || fail "'$arguments': exit code $status"
  [ ! -s "$work/wrong.out" ] || fail "'$arguments' wrote to standard output"
  grep -qF -- "$usage_line" "$work/wrong.err" || fail "'$arguments' did not print the usage: $(cat "$work/wrong.err")"
done

# --demo with no service beside the program (nor installed).
if [ -e /usr/lib/zorvane/zorvane-quote-service ]; then
  echo "SKIP: --demo without a service, since /usr/lib/zorvane holds one"
else
  run demo --demo
  [ "$status" = 2 ] || fail "--demo without a service: exit code $status"
  grep -q "zorvane-quote-service" "$work/demo.err" || fail "--demo without a service said: $(cat "$work/demo.err")"
  [ -z "$(find "$work" -maxdepth 1 -name 'zorvane-demo-*')" ] || fail "--demo without a service left a demo folder"
fi
[ ! -e "$work/program/Zorvane配置文件" ] || fail "a page folder was made beside the program"

((failures == 0)) || exit 1
echo "PASS"
