# Sourced by the Windows end-to-end tests once they have set wine_run (the
# path of tools/wine-run.sh) and lister (win32_windows.exe): Windows' own view
# of the shown windows, and the display scale of the prefix.

# Windows' view of the shown top-level windows: "left top width height
# extended-style title", one a line, and where the keyboard focus is.
# Wine's complaints, if any, go to $lister_log when a test sets it.
win32_windows() { "$wine_run" "$lister" "$@" 2>>"${lister_log:-/dev/null}" | tr -d '\r'; }
# The control with the keyboard focus in the main window: "left top width
# height class text", in its client area. Only the main window's: each
# program's thread keeps a focus of its own, and wine's tray, once clicked,
# keeps it on its icon.
focus_line() {
  win32_windows | awk '
    $1 == "focus" && owner == "Zorvane" { sub(/^focus /, ""); print; exit }
    $1 != "focus" { owner = $0; sub(/^[^ ]+ [^ ]+ [^ ]+ [^ ]+ [^ ]+ ?/, "", owner) }'
}
# Everything Windows shows, for a failure's message: the windows, the focus
# each holds, and the window that takes the keyboard now ("foreground none"
# when Windows has no active window, whatever the window manager shows).
windows_view() {
  win32_windows
  win32_windows --foreground
}
# A figure of the layout at a DPI, to the nearest pixel.
at_dpi() { echo $((($1 * $2 + 48) / 96)); }
# The display scale of the prefix, which wine reads when a program starts.
set_dpi() {
  "$wine_run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
    >/dev/null 2>&1
}
