#!/usr/bin/env bash
# Builds Zorvane's packages:
#
#   tools/package.sh deb      ->  dist/zorvane_<version>_amd64.deb
#   tools/package.sh windows  ->  dist/Zorvane-<version>-win64.zip
#                                 dist/Zorvane-<version>-win64-setup.exe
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
# out, a short Chinese read-me, the licence and the third-party notices; as a
# zip and as an installer (tools/windows-packages.sh). Built in
# build/package-windows without tests and benchmarks.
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
  cmake --build "$build" -j2 --target zorvane zorvane-quote-service

  # The notices name everything of others that the static link took in.
  tools/check-notices.sh packaging/windows/THIRD-PARTY-NOTICES.txt "$build/app/Zorvane.map" \
    "$build/tools/quote_service/zorvane-quote-service.map" >/dev/null
  tools/windows-packages.sh "$build/app/Zorvane.exe" \
    "$build/tools/quote_service/zorvane-quote-service.exe" dist >/dev/null
  echo "dist/Zorvane-$version-win64.zip"
  echo "dist/Zorvane-$version-win64-setup.exe"
}

case "${1:-}" in
  deb) package_deb ;;
  windows) package_windows ;;
  *)
    echo "usage: tools/package.sh deb|windows" >&2
    exit 2
    ;;
esac
