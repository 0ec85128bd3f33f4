#!/usr/bin/env bash
# Builds Zorvane's packages:
#
#   tools/package.sh windows  ->  dist/Zorvane-<version>-win64.zip
#
# windows: Zorvane.exe (cross-built with mingw-w64, the Win32 screen, one
# statically linked file, stripped), the local quote service for trying it
# out when it has been built for Windows, and a short Chinese read-me. Built
# in build/package-windows without tests and benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(sed -n 's/^project(Zorvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

package_windows() {
  tools/install-deps.sh windows
  local build=build/package-windows
  cmake -S . -B "$build" -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DZORVANE_GUI_FRAMEWORK=Win32 \
    -DZORVANE_BUILD_TESTS=OFF -DZORVANE_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build "$build" -j2 --target zorvane
  # The quote service joins once it builds for Windows.
  cmake --build "$build" -j2 --target zorvane-quote-service >/dev/null 2>&1 || true

  local stage
  stage=$(mktemp -d)
  trap 'rm -rf "$stage"' RETURN
  x86_64-w64-mingw32-strip -o "$stage/Zorvane.exe" "$build/app/Zorvane.exe"
  local service
  service=$(find "$build/tools" -name 'zorvane-quote-service.exe' -print -quit 2>/dev/null || true)
  if [ -n "$service" ]; then
    x86_64-w64-mingw32-strip -o "$stage/zorvane-quote-service.exe" "$service"
  fi
  cp packaging/windows/README.txt "$stage/README.txt"

  mkdir -p dist
  local zip="$PWD/dist/Zorvane-$version-win64.zip"
  rm -f "$zip"
  (cd "$stage" && cmake -E tar cf "$zip" --format=zip -- *)
  echo "dist/Zorvane-$version-win64.zip"
}

case "${1:-}" in
  windows) package_windows ;;
  *)
    echo "usage: tools/package.sh windows" >&2
    exit 2
    ;;
esac
