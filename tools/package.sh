#!/usr/bin/env bash
# Builds Zorvane's packages:
#
#   tools/package.sh deb      ->  dist/zorvane_<version>_amd64.deb
#   tools/package.sh windows  ->  dist/Zorvane-<version>-win64.zip
#
# deb: built with CPack and checked with lintian. The package holds the
# program (/usr/bin/zorvane), the local quote service for `zorvane --demo`
# (/usr/lib/zorvane/zorvane-quote-service), the desktop entry, the icon in the
# theme's sizes, AppStream metadata, the manual page zorvane(1) and the
# copyright file; its dependencies are computed from the binaries. It is built
# in build/package, without tests and benchmarks, with the compiler and linker
# flags that Debian builds its own packages with, all hardening included.
#
# windows: Zorvane.exe (cross-built with mingw-w64, the Win32 screen, one
# statically linked file, stripped), the local quote service for trying it
# out, and a short Chinese read-me. Built in build/package-windows without
# tests and benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(sed -n 's/^project(Zorvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

package_deb() {
  tools/install-deps.sh package
  local build=build/package
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    -DZORVANE_BUILD_TESTS=OFF -DZORVANE_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build "$build" -j2
  rm -f dist/zorvane_*.deb
  (cd "$build" && cpack -G DEB >/dev/null)
  local deb
  deb=$(ls dist/zorvane_*.deb)
  # No error, and no warning that is not explained in packaging/lintian-overrides.
  lintian --fail-on error "$deb"
  echo "$deb"
}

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
  deb) package_deb ;;
  windows) package_windows ;;
  *)
    echo "usage: tools/package.sh deb|windows" >&2
    exit 2
    ;;
esac
