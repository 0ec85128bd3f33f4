# Sourced first by the end-to-end tests, once they have set width, height,
# out and failure_shot: runs the test again on a virtual screen of that size
# (xvfb-run), brings in the virtual desktop (tools/virtual_desktop.sh), and
# gives fail, which leaves a screenshot named failure_shot in $out and adds
# its message, dated, to a log of the same name: ctest keeps only the last
# run's output, and a failure seen once must still be read after the runs
# that follow.

if [ -z "${ZORVANE_E2E_INSIDE:-}" ]; then
  mkdir -p "$out"
  ZORVANE_E2E_INSIDE=1 exec xvfb-run -a -s "-screen 0 ${width}x${height}x24" "$0" "$@"
fi

source "$(dirname "${BASH_SOURCE[0]}")/../../tools/virtual_desktop.sh"

fail() {
  echo "FAIL: $*" >&2
  printf '%s FAIL: %s\n' "$(date -u +%FT%TZ)" "$*" >>"$out/${failure_shot%.png}.log"
  import -window root "$out/$failure_shot" 2>/dev/null || true
  exit 1
}
