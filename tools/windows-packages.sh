#!/usr/bin/env bash
# Makes the two Windows packages from built programs:
#
#   tools/windows-packages.sh ZORVANE_EXE QUOTE_SERVICE_EXE OUT_FOLDER
#
#   OUT_FOLDER/Zorvane-<version>-win64.zip        the portable copy
#   OUT_FOLDER/Zorvane-<version>-win64-setup.exe  the installer (NSIS)
#
# Both hold the same files: the two programs, stripped; the Chinese read-me;
# the licence (LICENSE.txt) and the third-party notices, with Windows line
# ends. tools/package.sh windows and the installer's tests use it alike.
set -euo pipefail

if (($# != 3)); then
  echo "usage: $0 ZORVANE_EXE QUOTE_SERVICE_EXE OUT_FOLDER" >&2
  exit 2
fi
repo=$(cd "$(dirname "$0")/.." && pwd)
zorvane=$1
service=$2
mkdir -p "$3"
out=$(cd "$3" && pwd)
version=$(sed -n 's/^project(Zorvane VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
x86_64-w64-mingw32-strip -o "$stage/Zorvane.exe" "$zorvane"
x86_64-w64-mingw32-strip -o "$stage/zorvane-quote-service.exe" "$service"
cp "$repo/packaging/windows/README.txt" "$stage/README.txt"
# Notepad before Windows 10 shows a file with bare line feeds as one line.
sed 's/\r*$/\r/' "$repo/LICENSE" >"$stage/LICENSE.txt"
sed 's/\r*$/\r/' "$repo/packaging/windows/THIRD-PARTY-NOTICES.txt" >"$stage/THIRD-PARTY-NOTICES.txt"

zip="$out/Zorvane-$version-win64.zip"
setup="$out/Zorvane-$version-win64-setup.exe"
rm -f "$zip" "$setup"
(cd "$stage" && cmake -E tar cf "$zip" --format=zip -- *)
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$setup" \
  -DICON="$repo/assets/zorvane.ico" "$repo/packaging/windows/installer.nsi"
echo "$zip"
echo "$setup"
