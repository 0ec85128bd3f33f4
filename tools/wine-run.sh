#!/usr/bin/env bash
# Runs a Windows program of the cross build under wine, as ctest does for
# every Windows test program:   tools/wine-run.sh program.exe [arguments...]
# and keeps wine's server running for a whole test run:
#   tools/wine-run.sh --start-server   (creates the prefix, warms wine up)
#   tools/wine-run.sh --stop-server    (stops only the server of this prefix)
#
# Wine gets a private prefix under build/ (ZORVANE_WINEPREFIX overrides it),
# created on first use, the ANSI code page 936 (as on a Chinese Windows), no
# debug output, no Mono or Gecko prompts and no proxy.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${ZORVANE_WINEPREFIX:-$repo/build/wine-prefix}
export WINEDEBUG=-all
# No Mono or Gecko prompts, and no menu entries or desktop files on the Linux
# side for the shortcuts a Windows program makes.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset http_proxy https_proxy ftp_proxy all_proxy no_proxy \
  HTTP_PROXY HTTPS_PROXY FTP_PROXY ALL_PROXY NO_PROXY

# Wine takes its ANSI code page from the locale: zh_CN gives 936, as on a
# Chinese Windows. The locale must exist, or wine cannot write Chinese file
# names on the Linux side; it is made from Debian's locale sources (package
# locales) into a folder of our own, next to the prefix, leaving the
# machine's locales alone.
locales=$(dirname "$WINEPREFIX")/wine-locale
wine_locale=zh_CN.UTF-8

# The 64-bit loader itself: /usr/bin/wine warns on stderr that wine32 is
# missing. This process is the Windows program; its exit code comes through.
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

# Runs wine's programs in wine's environment.
in_wine() {
  env LOCPATH="$locales" LC_ALL="$wine_locale" "$@"
}

# Makes the locale and the prefix once; test programs started at the same
# time wait for them.
ensure_prefix() {
  [ -f "$WINEPREFIX/system.reg" ] && [ -d "$locales/$wine_locale" ] && return
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -d "$locales/$wine_locale" ]; then
      mkdir -p "$locales"
      localedef -i zh_CN -f UTF-8 "$locales/$wine_locale.part" \
        && mv "$locales/$wine_locale.part" "$locales/$wine_locale"
    fi
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      in_wine "$wine" wineboot --init >/dev/null 2>&1
      in_wine "$wineserver" -w
    fi
  ) 9>"$WINEPREFIX.lock"
}

case "${1:-}" in
  --start-server)
    ensure_prefix
    # Started cold, wine now and then hangs a program or drops its connection
    # ("Connection reset by peer"): one server, up before the first test.
    # Exits at once, and not with 0, when the prefix has its server already.
    in_wine "$wineserver" -p 2>/dev/null || true
    in_wine "$wine" wineboot >/dev/null 2>&1
    ;;
  --stop-server)
    "$wineserver" -k 2>/dev/null || true
    ;;
  "")
    echo "usage: $0 program.exe [arguments...] | --start-server | --stop-server" >&2
    exit 2
    ;;
  *)
    ensure_prefix
    exec env LOCPATH="$locales" LC_ALL="$wine_locale" "$wine" "$@"
    ;;
esac
