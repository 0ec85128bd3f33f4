#!/usr/bin/env bash
# Builds Zorvane and runs every test: tools/test.sh [preset]
# preset: default (release with debug info), debug, sanitize (ASan + UBSan) or
# windows (64-bit Windows, cross-built with mingw-w64, tests run under wine).
# Installs the Debian packages it needs when they are missing. Under CI
# (CI=true) warnings are errors.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}

if [ "$preset" = "windows" ]; then
  tools/install-deps.sh windows
else
  tools/install-deps.sh
fi

extra=()
if [ "${CI:-}" = "true" ]; then extra+=(-DZORVANE_WARNINGS_AS_ERRORS=ON); fi

if [ "$preset" = "windows" ]; then
  # Zorvane.exe's end-to-end test asks the quote service built for this
  # machine, as the Windows build's own cannot run outside wine.
  tools/install-deps.sh
  cmake --preset default "${extra[@]}"
  cmake --build --preset default --target zorvane-quote-service
  extra+=(-DZORVANE_HOST_QUOTE_SERVICE="$PWD/build/default/tools/quote_service/zorvane-quote-service")
fi
cmake --preset "$preset" "${extra[@]}"
cmake --build --preset "$preset" -j "$(nproc)"
if [ "$preset" = "windows" ]; then
  # One wine server for the whole run, warmed up before the first test and
  # stopped after the last (only the server of our own prefix).
  tools/wine-run.sh --start-server
  trap 'tools/wine-run.sh --stop-server' EXIT
fi
ctest --preset "$preset" -j "$(nproc)"
