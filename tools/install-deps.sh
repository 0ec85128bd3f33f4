#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running Zorvane need:
#   tools/install-deps.sh            the Linux build
#   tools/install-deps.sh windows    the Windows cross build and wine for its tests
#   tools/install-deps.sh package    the Linux build, and what building and
#                                    checking its Debian package needs
# Idempotent: it asks apt only for packages that are missing, and updates the
# package lists at most once per run. Needs root (or sudo) when anything is missing.
set -euo pipefail

# build, on either system
common=(cmake ninja-build pkg-config ccache)

windows=(
  # the cross compiler (posix threads) with windres
  g++-mingw-w64-x86-64-posix
  # GoogleTest's sources, built with the cross compiler
  googletest
  # the tests run under wine; wine64 alone, /usr/bin/wine comes with wine
  wine64 wine
  # the locale sources for wine's Chinese locale (code page 936)
  locales
  # the Win32 window layer's tests and Zorvane.exe end to end run on a
  # virtual screen with a window manager and a notification area
  xvfb xauth openbox trayer x11-utils xdotool imagemagick
  # a font with CJK glyphs, which wine's fonts lack
  fonts-wqy-microhei
  # the installer (makensis, with its 64-bit stubs)
  nsis
  # xmllint, which reads the programs' manifests in the packages' test
  libxml2-utils
)

linux=(
  # build
  g++
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # a throw-away TLS server for the certificate test
  openssl
  # fuzzing and sanitizer runtimes for clang
  clang libclang-rt-14-dev
  # http client: the GnuTLS flavour; the OpenSSL one loads GnuTLS as well (for
  # RTMP) and starts OpenSSL, some 1.5 MB more resident memory
  libcurl4-gnutls-dev
  # real screen, and fontconfig, which Qt draws its text through
  qt6-base-dev libfontconfig-dev
  # end-to-end tests under a virtual screen, with a notification area
  xvfb xauth trayer x11-utils xdotool wmctrl imagemagick
  # a window manager, so that windows get frames and can be minimised there
  openbox
  # a font with CJK glyphs
  fonts-wqy-microhei
)

debian_package=(
  # dpkg-shlibdeps, the package's checker, and the checks of its desktop
  # entry, metadata and manual page
  dpkg-dev lintian desktop-file-utils appstream man-db
)

case "${1:-linux}" in
  linux) packages=("${common[@]}" "${linux[@]}") ;;
  windows) packages=("${common[@]}" "${windows[@]}") ;;
  package) packages=("${common[@]}" "${linux[@]}" "${debian_package[@]}") ;;
  *)
    echo "usage: $0 [windows | package]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
