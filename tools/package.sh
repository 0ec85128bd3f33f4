#!/usr/bin/env bash
# Builds Zorvane's Debian package with CPack and checks it with lintian:
#
#   tools/package.sh deb    ->  dist/zorvane_<version>_amd64.deb
#
# The package holds the program (/usr/bin/zorvane), the local quote service
# for `zorvane --demo` (/usr/lib/zorvane/zorvane-quote-service), the desktop
# entry, the icon in the theme's sizes, AppStream metadata, the manual page
# zorvane(1) and the copyright file; its dependencies are computed from the
# binaries. It is built in build/package, without tests and benchmarks, with
# the compiler and linker flags that Debian builds its own packages with, all
# hardening included.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != deb ]; then
  echo "usage: tools/package.sh deb" >&2
  exit 2
fi

tools/install-deps.sh package

build=build/package
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DZORVANE_BUILD_TESTS=OFF -DZORVANE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j2
rm -f dist/zorvane_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls dist/zorvane_*.deb)

# No error, and no warning that is not explained in packaging/lintian-overrides.
lintian --fail-on error "$deb"
echo "$deb"
