#!/usr/bin/env bash
# The Windows packages as a user meets them. Makes the zip and the installer
# from this build's programs (tools/windows-packages.sh) and checks:
#   - both hold the programs, the read-me, LICENSE.txt (the MIT licence) and
#     THIRD-PARTY-NOTICES.txt, which names every library of the toolchain that
#     the link maps show code taken from (tools/check-notices.sh);
#   - both programs carry the icon in its nine sizes and a version block whose
#     strings Windows finds through its Translation entry, and a well-formed
#     manifest: Zorvane.exe's with the common controls 6, per-monitor display
#     scaling, long paths and no code page of its own, both with asInvoker
#     and the systems from Windows 7 to 11;
# then, in a fresh wine prefix of its own, on a virtual screen:
#   - /S /D= installs into the folder named, and its quiet uninstall string
#     takes it away again;
#   - /S installs per user into %LOCALAPPDATA%\Programs\Zorvane: the files,
#     the shortcuts in the Start menu (Zorvane, "Zorvane 演示" with --demo) and
#     on the desktop, and the uninstall key with its values;
#   - the installed Zorvane.exe answers --version, and its demo runs on the
#     installed quote service;
#   - while the demo runs, installing again changes nothing and says so (exit
#     code 2); once it has ended, the upgrade goes through and the page saved
#     in "Zorvane配置文件" keeps its bytes and time stamp;
#   - the quiet uninstall removes the programs, the shortcuts and the key, and
#     leaves the page folder as it was.
#
#   windows_installer_test.sh ZORVANE_EXE QUOTE_SERVICE_EXE WINDOWS_PROBE_EXE
#                             ZORVANE_MAP QUOTE_SERVICE_MAP OUTPUT_FOLDER
set -euo pipefail

zorvane=$1
service=$2
probe_exe=$3
zorvane_map=$4
service_map=$5
out=$6

if [ -z "${ZORVANE_INSTALLER_INSIDE:-}" ]; then
  mkdir -p "$out"
  ZORVANE_INSTALLER_INSIDE=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

repo=$(cd "$(dirname "$0")/../.." && pwd)
source "$repo/tools/virtual_desktop.sh"
wine_run="$repo/tools/wine-run.sh"
version=$(sed -n 's/^project(Zorvane VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")

fail() {
  echo "FAIL: $*" >&2
  import -window root "$out/installer-failure.png" 2>/dev/null || true
  exit 1
}

# --- The packages ---

rm -rf "$out/dist"
"$repo/tools/windows-packages.sh" "$zorvane" "$service" "$out/dist" >/dev/null
zip="$out/dist/Zorvane-$version-win64.zip"
setup="$out/dist/Zorvane-$version-win64-setup.exe"
[ -s "$zip" ] && [ -s "$setup" ] || fail "no zip or no installer in $out/dist"

files=(LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt Zorvane.exe zorvane-quote-service.exe)
mkdir "$work/zip"
(cd "$work/zip" && cmake -E tar xf "$zip")
[ "$(cd "$work/zip" && ls | sort)" = "$(printf '%s\n' "${files[@]}" | sort)" ] ||
  fail "the zip holds: $(cd "$work/zip" && ls)"
# The licence, with Windows line ends.
cmp -s <(tr -d '\r' <"$work/zip/LICENSE.txt") "$repo/LICENSE" || fail "LICENSE.txt is not LICENSE"
grep -q '^MIT License' "$work/zip/LICENSE.txt" || fail "LICENSE.txt names no MIT licence"
[ "$(grep -c $'\r$' "$work/zip/LICENSE.txt")" = "$(wc -l <"$repo/LICENSE")" ] ||
  fail "LICENSE.txt has lines without Windows line ends"
"$repo/tools/check-notices.sh" "$work/zip/THIRD-PARTY-NOTICES.txt" "$zorvane_map" "$service_map" \
  >"$work/notices.log" 2>&1 || fail "the notices are incomplete: $(cat "$work/notices.log")"
echo "notices: $(grep -c '^linked:' "$work/notices.log") statically linked files named"
# The check itself: notices that forget winpthreads must not pass.
grep -v 'libpthread\.a' "$work/zip/THIRD-PARTY-NOTICES.txt" >"$work/forgetful.txt"
if "$repo/tools/check-notices.sh" "$work/forgetful.txt" "$zorvane_map" "$service_map" >/dev/null 2>&1; then
  fail "check-notices.sh passed notices without libpthread.a"
fi
# The read-me tells what a new user asks.
for phrase in "Zorvane.exe --demo" "Zorvane 演示" "Zorvane配置文件" "^" "卸载"; do
  grep -qF -- "$phrase" "$work/zip/README.txt" || fail "README.txt does not mention $phrase"
done

# --- A wine prefix of its own, started on this screen, for the installer ---

start_desktop || fail "the virtual desktop did not come up"
export ZORVANE_WINEPREFIX=$(dirname "$out")/wine-prefix-installer
# The prefix links its desktop and documents to HOME: a scratch one, so that
# nothing lands in the real home folder.
export HOME=$(dirname "$out")/installer-home
"$wine_run" --stop-server 2>/dev/null || true
rm -rf "$ZORVANE_WINEPREFIX" "$HOME"
mkdir -p "$HOME"
"$wine_run" --start-server
trap 'desktop_cleanup; "$wine_run" --stop-server' EXIT

probe() { "$wine_run" "$probe_exe" "$@" 2>/dev/null | tr -d '\r'; }
win() { "$wine_run" "$@" 2>/dev/null | tr -d '\r'; }
unix_path() { win winepath -u "$1"; }
windows_path() { win winepath -w "$1"; }

# The programs' resources, as Windows reads them.
for program in Zorvane.exe zorvane-quote-service.exe; do
  path=$(windows_path "$work/zip/$program")
  icons=$(probe icons "$path" | sort -n | tr '\n' ' ')
  [ "$icons" = "16 bmp 20 bmp 24 bmp 32 bmp 40 bmp 48 bmp 64 bmp 128 bmp 256 png " ] ||
    fail "$program's icon holds: $icons"
  info=$(probe version "$path")
  grep -qx "Translation=040904b0" <<<"$info" || fail "$program's version block: $info"
  grep -qx "LegalCopyright=Copyright (c) 2026 The Zorvane developers. MIT License." <<<"$info" ||
    fail "$program's LegalCopyright: $info"
  grep -qx "ProductVersion=$version" <<<"$info" || fail "$program's ProductVersion: $info"
  grep -qx "OriginalFilename=$program" <<<"$info" || fail "$program's OriginalFilename: $info"
  grep -q "^FileDescription=Zorvane" <<<"$info" || fail "$program's FileDescription: $info"
done
# The manifests, as Windows reads them: well-formed, and each setting in the
# namespace where Windows looks for it (in another it would be passed over).
# A path's steps are prefix:name, with a predicate if need be, or @attribute.
declare -A namespace=(
  [asm]=urn:schemas-microsoft-com:asm.v1 [v3]=urn:schemas-microsoft-com:asm.v3
  [compat]=urn:schemas-microsoft-com:compatibility.v1
  [ws05]=http://schemas.microsoft.com/SMI/2005/WindowsSettings
  [ws16]=http://schemas.microsoft.com/SMI/2016/WindowsSettings
)
manifest_value() { # manifest function path -> function(path), as text
  local path="" step name
  IFS=/ read -ra steps <<<"$3"
  for step in "${steps[@]}"; do
    name=${step%%[*}
    if [[ "$step" == @* ]]; then
      path+="/$step"
    else
      path+="/*[local-name()='${name#*:}' and namespace-uri()='${namespace[${name%%:*}]}']${step#"$name"}"
    fi
  done
  xmllint --xpath "$2($path)" - <<<"$1" 2>/dev/null
}
# Rows of "expected|function|path": both programs have the first rows.
system_list=asm:assembly/compat:compatibility/compat:application/compat:supportedOS
both_rows="asInvoker|string|asm:assembly/v3:trustInfo/v3:security/v3:requestedPrivileges/v3:requestedExecutionLevel/@level
amd64|string|asm:assembly/asm:assemblyIdentity/@processorArchitecture
$version.0|string|asm:assembly/asm:assemblyIdentity/@version
4|count|$system_list"
for os in 35138b9a-5d96-4fbd-8e2d-a2440225f93a 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 \
  1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
  both_rows+=$'\n'"1|count|$system_list[@Id='{$os}']"
done
settings=asm:assembly/v3:application/v3:windowsSettings
controls=asm:assembly/asm:dependency/asm:dependentAssembly/asm:assemblyIdentity
zorvane_rows="$both_rows
Zorvane|string|asm:assembly/asm:assemblyIdentity/@name
Microsoft.Windows.Common-Controls|string|$controls/@name
6.0.0.0|string|$controls/@version
6595b64144ccf1df|string|$controls/@publicKeyToken
amd64|string|$controls/@processorArchitecture
true/pm|string|$settings/ws05:dpiAware
PerMonitorV2, PerMonitor|string|$settings/ws16:dpiAwareness
true|string|$settings/ws16:longPathAware"
for program in Zorvane.exe zorvane-quote-service.exe; do
  manifest=$(probe manifest "$(windows_path "$work/zip/$program")") || fail "$program has no manifest"
  xmllint --noout - <<<"$manifest" || fail "$program's manifest is not well-formed XML"
  rows=$both_rows
  [ "$program" = Zorvane.exe ] && rows=$zorvane_rows
  while IFS='|' read -r expected function path; do
    actual=$(manifest_value "$manifest" "$function" "$path")
    [ "$actual" = "$expected" ] ||
      fail "$program's manifest gives \"$actual\" for $function($path), not \"$expected\""
  done <<<"$rows"
  # The ANSI code page stays the system's: pages are GBK whatever it is.
  [ "$(xmllint --xpath "count(//*[local-name()='activeCodePage'])" - <<<"$manifest")" = 0 ] ||
    fail "$program's manifest sets a code page of its own"
done
echo "manifests: $(wc -l <<<"$zorvane_rows") settings of Zorvane.exe, $(wc -l <<<"$both_rows") of the quote service"

key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zorvane'
# One value of the uninstall key; fails when the key or the value is missing.
key_value() {
  win reg query "$key" /v "$1" | awk -v name="$1" '$1 == name { sub(/^ *[^ ]+ +[^ ]+ +/, ""); print; found = 1 }
    END { exit !found }'
}
key_gone() { ! win reg query "$key" >/dev/null; }
install() { # arguments of the installer; leaves $status
  status=0
  "$wine_run" "$(windows_path "$setup")" "$@" >/dev/null 2>&1 || status=$?
}
# The uninstaller copies itself to the temporary folder and goes on after the
# first process ends: wait for what it does, not for the process.
uninstall_quietly() {
  local command
  command=$(key_value QuietUninstallString) || fail "no quiet uninstall string"
  [[ "$command" == *'uninstall.exe" /S' ]] || fail "QuietUninstallString is $command"
  eval "set -- $(sed 's/\\/\\\\/g' <<<"$command")"
  "$wine_run" "$@" >/dev/null 2>&1 || fail "the uninstaller failed"
  wait_up_to 30 key_gone || fail "the uninstall key is still there"
}

# --- /D= chooses the folder ---

install /S '/D=C:\Tools\Zorvane'
[ "$status" = 0 ] || fail "installing with /D= ended with $status"
elsewhere=$(unix_path 'C:\Tools\Zorvane')
[ -f "$elsewhere/Zorvane.exe" ] || fail "/D= did not install into C:\\Tools\\Zorvane"
[ "$(key_value InstallLocation)" = 'C:\Tools\Zorvane' ] || fail "InstallLocation is $(key_value InstallLocation)"
uninstall_quietly
wait_for test ! -e "$elsewhere" || fail "C:\\Tools\\Zorvane left after the uninstall: $(ls -A "$elsewhere")"
echo "/D= installed into C:\\Tools\\Zorvane and the uninstall removed it"

# --- A fresh silent install, per user ---

local_app_data=$(win cmd /c 'echo %LOCALAPPDATA%')
app_data=$(win cmd /c 'echo %APPDATA%')
profile=$(win cmd /c 'echo %USERPROFILE%')
install_folder="$local_app_data\\Programs\\Zorvane"
folder=$(unix_path "$install_folder")
start_menu="$app_data\\Microsoft\\Windows\\Start Menu\\Programs"
desktop_link="$profile\\Desktop\\Zorvane.lnk"
links=("$start_menu\\Zorvane.lnk" "$start_menu\\Zorvane 演示.lnk" "$desktop_link")

install /S
[ "$status" = 0 ] || fail "the silent install ended with $status"
for file in "${files[@]}" uninstall.exe; do
  [ -f "$folder/$file" ] || fail "no $file in $install_folder"
done
cmp -s "$folder/Zorvane.exe" "$work/zip/Zorvane.exe" || fail "the installed Zorvane.exe is not the zip's"
[ ! -e "$folder/Zorvane配置文件" ] || fail "the installer made a page folder"

shortcut_is() { # link target arguments
  local read
  read=$(probe shortcut "$1") || fail "no shortcut $1"
  [ "${read%|*}" = "$2|$3" ] || fail "$1 leads to '$read'"
  [ "${read##*|}" = "$install_folder" ] || fail "$1 starts in '${read##*|}'"
}
shortcut_is "${links[0]}" "$install_folder\\Zorvane.exe" ""
shortcut_is "${links[1]}" "$install_folder\\Zorvane.exe" "--demo"
shortcut_is "${links[2]}" "$install_folder\\Zorvane.exe" ""

value_is() { # name expected
  local value
  value=$(key_value "$1") || fail "the uninstall key has no $1"
  [ "$value" = "$2" ] || fail "$1 is '$value', not '$2'"
}
value_is DisplayName Zorvane
value_is DisplayVersion "$version"
value_is Publisher "The Zorvane developers"
value_is DisplayIcon "$install_folder\\Zorvane.exe,0"
value_is InstallLocation "$install_folder"
value_is UninstallString "\"$install_folder\\uninstall.exe\""
value_is QuietUninstallString "\"$install_folder\\uninstall.exe\" /S"
# The size in KiB, about that of the files installed.
size=$(($(key_value EstimatedSize)))
files_size=$(($(du -ck "${files[@]/#/$folder/}" | tail -n1 | cut -f1)))
((size > files_size / 2 && size < files_size * 2)) || fail "EstimatedSize $size KiB for $files_size KiB of files"
echo "installed into $install_folder with its shortcuts and uninstall key"

# --- The installed programs ---

[ "$(win "$install_folder\\Zorvane.exe" --version)" = "Zorvane $version" ] ||
  fail "the installed Zorvane.exe --version says $(win "$install_folder\\Zorvane.exe" --version)"

# A page, as Zorvane saves it, dated in the past.
pages="$folder/Zorvane配置文件"
mkdir "$pages"
no8=("" "" "" "" "" "" "")
page_file_text 600036 "${no8[@]}" 100 "${no8[@]}" 30 "${no8[@]}" >"$pages/1.ini"
touch -d '2026-01-02 03:04:05' "$pages/1.ini" "$pages"
page_before=$(stat -c '%s %Y' "$pages/1.ini"; sha256sum <"$pages/1.ini")

# The demo, as the Start menu's "Zorvane 演示" starts it, on the installed
# service: the service's request log fills with quote requests.
requests="$work/requests.log"
ZORVANE_QUOTE_REQUEST_LOG=$(windows_path "$requests") "$wine_run" "$install_folder\\Zorvane.exe" --demo \
  >/dev/null 2>&1 &
demo=$!
desktop_pids+=($demo)
visible_main() { xdotool search --onlyvisible --name '^Zorvane$'; }
wait_up_to 60 visible_main || fail "the demo's window did not show"
# Page 1's eight holdings, at least.
asked_for_quotes() { (($(grep '^/list=s_' "$requests" | sort -u | wc -l) >= 8)); }
wait_up_to 30 asked_for_quotes || fail "the demo asked the installed quote service for: $(sort -u "$requests")"
import -window root "$out/installed-demo.png"
echo "the installed demo runs: $(sort -u "$requests" | wc -l) symbols asked for"

# Installing over a running Zorvane changes nothing.
stamp_before=$(stat -c '%Y %s' "$folder/Zorvane.exe" "$folder/uninstall.exe")
install /S
[ "$status" = 2 ] || fail "installing over the running demo ended with $status, not 2"
[ "$(stat -c '%Y %s' "$folder/Zorvane.exe" "$folder/uninstall.exe")" = "$stamp_before" ] ||
  fail "installing over the running demo changed files"
echo "installing over the running demo stopped and changed nothing"

kill "$demo" 2>/dev/null || true
# The demo's service ends with it; until then its file is in use.
upgraded() {
  install /S
  [ "$status" = 0 ]
}
wait_up_to 20 upgraded || fail "installing again after the demo ended gave $status"
[ "$(stat -c '%s %Y' "$pages/1.ini"; sha256sum <"$pages/1.ini")" = "$page_before" ] ||
  fail "the upgrade changed the page: $(od -c "$pages/1.ini" | head -3)"
value_is DisplayVersion "$version"
shortcut_is "${links[1]}" "$install_folder\\Zorvane.exe" "--demo"
echo "upgraded over the installation; the page kept its bytes"

# --- The quiet uninstall ---

uninstall_quietly
for file in "${files[@]}" uninstall.exe; do
  wait_for test ! -e "$folder/$file" || fail "$file left after the uninstall"
done
for link in "${links[@]}"; do
  [ ! -e "$(unix_path "$link")" ] || fail "$link left after the uninstall"
done
[ "$(ls -A "$folder")" = Zorvane配置文件 ] || fail "the install folder holds: $(ls -A "$folder")"
[ "$(ls -A "$pages")" = 1.ini ] || fail "the page folder holds: $(ls -A "$pages")"
[ "$(stat -c '%s %Y' "$pages/1.ini"; sha256sum <"$pages/1.ini")" = "$page_before" ] ||
  fail "the uninstall changed the page"
echo "uninstalled: programs, shortcuts and key gone, the page folder kept"

"$wine_run" --stop-server
trap desktop_cleanup EXIT
rm -rf "$ZORVANE_WINEPREFIX" "$HOME"
echo "PASS"
